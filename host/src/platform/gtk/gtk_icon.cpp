// The application icon from an icon file's bytes. The variant icons ship as macOS icon sets;
// gdk-pixbuf decodes those, and the window gets the decoded image at the sizes a taskbar and
// a window switcher ask for, so none of them scales a 512-pixel image down on every paint.
#include <algorithm>

#include "gtk_app.hpp"

namespace nerith::host {
namespace {

// The text the command answers for bytes that are not an icon set, whatever decodes them.
constexpr const char* k_invalid_icon = "NSImage::initWithData failed (invalid .icns data)";
constexpr int k_icon_sizes[] = {256, 128, 64, 48, 32, 16};

g_object_ptr<GdkPixbuf> decode_icon(std::string_view bytes) {
  g_object_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("icns", nullptr));
  if (!loader) return g_object_ptr<GdkPixbuf>();
  const auto* data = reinterpret_cast<const guchar*>(bytes.data());
  const bool written = gdk_pixbuf_loader_write(loader.get(), data, bytes.size(), nullptr) != FALSE;
  // Closing is needed even after a failed write; it reports whether a whole image arrived.
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
  GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
  if (image == nullptr) return g_object_ptr<GdkPixbuf>();
  return g_object_ref_ptr(image);
}

}  // namespace

bool gtk_desktop::on_main_thread() {
  return g_main_context_is_owner(g_main_context_default()) != FALSE;
}

result<unit> gtk_desktop::set_app_icon(std::string_view icon_bytes) {
  auto image = decode_icon(icon_bytes);
  if (!image) return fail(std::string(k_invalid_icon));
  const int largest =
      std::max(gdk_pixbuf_get_width(image.get()), gdk_pixbuf_get_height(image.get()));
  GList* icons = nullptr;
  for (int size : k_icon_sizes) {
    if (size > largest) continue;
    GdkPixbuf* scaled = size == largest
                            ? GDK_PIXBUF(g_object_ref(image.get()))
                            : gdk_pixbuf_scale_simple(image.get(), size, size, GDK_INTERP_HYPER);
    if (scaled != nullptr) icons = g_list_append(icons, scaled);
  }
  if (icons == nullptr) icons = g_list_append(icons, g_object_ref(image.get()));
  // The default list covers the dialogs the window opens later; the window's own list is what
  // the taskbar shows now.
  gtk_window_set_default_icon_list(icons);
  if (m_window != nullptr) gtk_window_set_icon_list(m_window, icons);
  g_list_free_full(icons, g_object_unref);
  return unit{};
}

}  // namespace nerith::host
