// The menu bar: the application, File, Edit, View, Window and Help menus a desktop user expects,
// with the usual shortcuts and nothing of the application's own.
#include <memory>

#include "gtk_app.hpp"

namespace nerith::host {
namespace {

struct menu_context {
  GtkWindow* window;
  WebKitWebView* view;
  gtk_desktop* desktop;
  std::string product_name;
  std::string version;
};

GtkWidget* add_menu(GtkWidget* bar, const char* label) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), menu);
  gtk_menu_shell_append(GTK_MENU_SHELL(bar), item);
  return menu;
}

void add_separator(GtkWidget* menu) {
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), gtk_separator_menu_item_new());
}

/// An item whose shortcut is bound through `accel` (window-level keys the page never needs).
GtkWidget* add_item(GtkWidget* menu, const char* label, GtkAccelGroup* accel, guint key,
                    GdkModifierType mods, GCallback on_activate, gpointer data) {
  GtkWidget* item = gtk_menu_item_new_with_mnemonic(label);
  if (key != 0 && accel != nullptr) {
    gtk_widget_add_accelerator(item, "activate", accel, key, mods, GTK_ACCEL_VISIBLE);
  }
  g_signal_connect(item, "activate", on_activate, data);
  gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  return item;
}

/// An item that only shows its shortcut. Editing keys must reach the web view first: the editor
/// in the page keeps its own undo history and clipboard handling, which a window-level binding
/// would bypass. Choosing the item from the menu runs the same command.
GtkWidget* add_shown_shortcut_item(GtkWidget* menu, const char* label, guint key,
                                   GdkModifierType mods, GCallback on_activate, gpointer data) {
  GtkWidget* item = add_item(menu, label, nullptr, 0, GdkModifierType(0), on_activate, data);
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(item));
  if (GTK_IS_ACCEL_LABEL(child)) gtk_accel_label_set_accel(GTK_ACCEL_LABEL(child), key, mods);
  return item;
}

template <const char* Command>
void run_editing(GtkMenuItem*, gpointer data) {
  auto* ctx = static_cast<menu_context*>(data);
  webkit_web_view_execute_editing_command(ctx->view, Command);
}

constexpr char k_undo[] = WEBKIT_EDITING_COMMAND_UNDO;
constexpr char k_redo[] = WEBKIT_EDITING_COMMAND_REDO;
constexpr char k_cut[] = WEBKIT_EDITING_COMMAND_CUT;
constexpr char k_copy[] = WEBKIT_EDITING_COMMAND_COPY;
constexpr char k_paste[] = WEBKIT_EDITING_COMMAND_PASTE;
constexpr char k_select_all[] = WEBKIT_EDITING_COMMAND_SELECT_ALL;

void on_about(GtkMenuItem*, gpointer data) {
  auto* ctx = static_cast<menu_context*>(data);
  gtk_show_about_dialog(ctx->window, "program-name", ctx->product_name.c_str(), "version",
                        ctx->version.c_str(), nullptr);
}

void on_hide(GtkMenuItem*, gpointer data) {
  gtk_window_iconify(static_cast<menu_context*>(data)->window);
}

void on_quit(GtkMenuItem*, gpointer data) {
  // With one window, quitting is closing it: the same wait for the page's last saves.
  gtk_window_close(static_cast<menu_context*>(data)->window);
}

void on_close(GtkMenuItem*, gpointer data) {
  // Closing the one window ends the application, as the title bar's close button does.
  gtk_window_close(static_cast<menu_context*>(data)->window);
}

void on_fullscreen(GtkMenuItem*, gpointer data) {
  auto* ctx = static_cast<menu_context*>(data);
  ctx->desktop->set_fullscreen(!ctx->desktop->is_fullscreen());
}

void on_zoom(GtkMenuItem*, gpointer data) {
  auto* ctx = static_cast<menu_context*>(data);
  if (gtk_window_is_maximized(ctx->window)) {
    gtk_window_unmaximize(ctx->window);
  } else {
    gtk_window_maximize(ctx->window);
  }
}

}  // namespace

void install_menu_bar(GtkBox* box, GtkWindow* window, WebKitWebView* view, gtk_desktop& desktop,
                      const std::string& product_name, const std::string& version) {
  // Lives as long as the window: freed when the menu bar is destroyed with it.
  auto* ctx =
      std::make_unique<menu_context>(menu_context{window, view, &desktop, product_name, version})
          .release();
  GtkWidget* bar = gtk_menu_bar_new();
  g_object_set_data_full(
      G_OBJECT(bar), "nerith-menu-context", ctx,
      +[](gpointer p) { std::unique_ptr<menu_context> drop(static_cast<menu_context*>(p)); });
  GtkAccelGroup* accel = gtk_accel_group_new();
  gtk_window_add_accel_group(window, accel);
  g_object_unref(accel);  // the window keeps it

  const auto ctrl = GDK_CONTROL_MASK;
  const auto none = GdkModifierType(0);

  const std::string app_label = product_name;
  GtkWidget* app = add_menu(bar, app_label.c_str());
  const std::string about = "About " + product_name;
  add_item(app, about.c_str(), nullptr, 0, none, G_CALLBACK(on_about), ctx);
  add_separator(app);
  // Hide and Minimise carry no shortcut here: Ctrl+H and Ctrl+M belong to the editor on Linux.
  add_item(app, "_Hide", nullptr, 0, none, G_CALLBACK(on_hide), ctx);
  add_separator(app);
  add_item(app, "_Quit", accel, GDK_KEY_q, ctrl, G_CALLBACK(on_quit), ctx);

  GtkWidget* file = add_menu(bar, "_File");
  add_item(file, "_Close Window", accel, GDK_KEY_w, ctrl, G_CALLBACK(on_close), ctx);

  GtkWidget* edit = add_menu(bar, "_Edit");
  add_shown_shortcut_item(edit, "_Undo", GDK_KEY_z, ctrl, G_CALLBACK(run_editing<k_undo>), ctx);
  add_shown_shortcut_item(edit, "_Redo", GDK_KEY_z, GdkModifierType(ctrl | GDK_SHIFT_MASK),
                          G_CALLBACK(run_editing<k_redo>), ctx);
  add_separator(edit);
  add_shown_shortcut_item(edit, "Cu_t", GDK_KEY_x, ctrl, G_CALLBACK(run_editing<k_cut>), ctx);
  add_shown_shortcut_item(edit, "_Copy", GDK_KEY_c, ctrl, G_CALLBACK(run_editing<k_copy>), ctx);
  add_shown_shortcut_item(edit, "_Paste", GDK_KEY_v, ctrl, G_CALLBACK(run_editing<k_paste>), ctx);
  add_shown_shortcut_item(edit, "Select _All", GDK_KEY_a, ctrl,
                          G_CALLBACK(run_editing<k_select_all>), ctx);

  GtkWidget* view_menu = add_menu(bar, "_View");
  add_item(view_menu, "_Full Screen", accel, GDK_KEY_F11, none, G_CALLBACK(on_fullscreen), ctx);

  GtkWidget* win = add_menu(bar, "_Window");
  add_item(win, "_Minimize", nullptr, 0, none, G_CALLBACK(on_hide), ctx);
  add_item(win, "_Zoom", nullptr, 0, none, G_CALLBACK(on_zoom), ctx);
  add_separator(win);
  add_shown_shortcut_item(win, "_Close Window", GDK_KEY_w, ctrl, G_CALLBACK(on_close), ctx);

  add_menu(bar, "_Help");

  gtk_box_pack_start(box, bar, FALSE, FALSE, 0);
}

}  // namespace nerith::host
