// The window queries and changes the page may ask for, plus the system handoffs (links,
// restart, exit, update download). All of it runs on the main thread.
#include <unistd.h>

#include <cmath>
#include <memory>
#include <vector>

#include "gtk_app.hpp"
#include "platform/page_area.hpp"

namespace nerith::host {
namespace {

std::optional<monitor_info> describe(GdkMonitor* m) {
  if (m == nullptr) return std::nullopt;
  GdkRectangle geo{};
  gdk_monitor_get_geometry(m, &geo);
  const int scale = gdk_monitor_get_scale_factor(m);
  const char* model = gdk_monitor_get_model(m);
  return monitor_info{model != nullptr ? model : "",
                      {geo.x * scale, geo.y * scale},
                      {geo.width * scale, geo.height * scale},
                      static_cast<double>(scale)};
}

GdkMonitor* monitor_of(GtkWindow* w) {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return nullptr;
  GdkWindow* gw = w != nullptr ? gtk_widget_get_window(GTK_WIDGET(w)) : nullptr;
  if (gw != nullptr) return gdk_display_get_monitor_at_window(display, gw);
  return gdk_display_get_monitor(display, 0);
}

}  // namespace

void gtk_desktop::on_window_state(GdkWindowState state) {
  m_fullscreen = (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  m_minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool gtk_desktop::is_maximized() {
  return gtk_window_is_maximized(m_window) != FALSE;
}
bool gtk_desktop::is_minimized() {
  return m_minimized;
}
bool gtk_desktop::is_fullscreen() {
  return m_fullscreen;
}
bool gtk_desktop::is_focused() {
  return gtk_window_is_active(m_window) != FALSE;
}
bool gtk_desktop::is_visible() {
  return gtk_widget_is_visible(GTK_WIDGET(m_window)) != FALSE;
}
bool gtk_desktop::is_decorated() {
  return gtk_window_get_decorated(m_window) != FALSE;
}
bool gtk_desktop::is_resizable() {
  return gtk_window_get_resizable(m_window) != FALSE;
}

double gtk_desktop::scale_factor() {
  return gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
}

// The menu bar sits inside the window here, where the page expects it outside (as on a desktop
// with a global menu bar); it is measured by its natural height, which is what the box gives it,
// so the answer holds before the window is shown and while a resize is still on its way.
size_px gtk_desktop::page_chrome() {
  if (m_window == nullptr || m_page == nullptr) return {};
  GtkWidget* box = gtk_widget_get_parent(m_page);
  if (box == nullptr || !GTK_IS_BOX(box)) return {};
  size_px chrome{};
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* c = children; c != nullptr; c = c->next) {
    auto* child = GTK_WIDGET(c->data);
    // A hidden widget asks for no room (GTK answers 0 for it), so it is skipped outright.
    if (child == m_page || !gtk_widget_get_visible(child)) continue;
    int natural = 0;
    gtk_widget_get_preferred_height(child, nullptr, &natural);
    chrome.height += natural + static_cast<int>(gtk_box_get_spacing(GTK_BOX(box)));
  }
  g_list_free(children);
  return chrome;
}

// The inner size is the page's: what "set the size" asked for is what comes back here and in
// the "resized" event.
size_px gtk_desktop::inner_size_physical() {
  int w = 0;
  int h = 0;
  gtk_window_get_size(m_window, &w, &h);
  const size_px page = page_in_window({w, h}, page_chrome());
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
  return {page.width * s, page.height * s};
}

size_px gtk_desktop::outer_size_physical() {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(m_window));
  if (gw == nullptr) return inner_size_physical();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gw, &frame);
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
  return {frame.width * s, frame.height * s};
}

position_px gtk_desktop::inner_position_physical() {
  GdkWindow* gw = gtk_widget_get_window(GTK_WIDGET(m_window));
  int x = 0;
  int y = 0;
  if (gw != nullptr) gdk_window_get_origin(gw, &x, &y);
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
  return {x * s, y * s};
}

position_px gtk_desktop::outer_position_physical() {
  int x = 0;
  int y = 0;
  gtk_window_get_position(m_window, &x, &y);
  const int s = gtk_widget_get_scale_factor(GTK_WIDGET(m_window));
  return {x * s, y * s};
}

std::string gtk_desktop::title() {
  const char* t = gtk_window_get_title(m_window);
  return t != nullptr ? t : "";
}

std::string gtk_desktop::theme() {
  GtkSettings* settings = gtk_settings_get_default();
  if (settings == nullptr) return "light";
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name,
               nullptr);
  g_chars_ptr owned(name);
  const bool dark_name = owned && g_str_has_suffix(owned.get(), "-dark");
  return prefer_dark || dark_name ? "dark" : "light";
}

std::optional<monitor_info> gtk_desktop::current_monitor() {
  return describe(monitor_of(m_window));
}

std::optional<monitor_info> gtk_desktop::primary_monitor() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return std::nullopt;
  GdkMonitor* m = gdk_display_get_primary_monitor(display);
  // Without a desktop session nobody names a primary monitor; the first one stands in.
  return describe(m != nullptr ? m : gdk_display_get_monitor(display, 0));
}

std::vector<monitor_info> gtk_desktop::monitors() {
  std::vector<monitor_info> out;
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    if (auto m = describe(gdk_display_get_monitor(display, i))) out.push_back(*m);
  }
  return out;
}

void gtk_desktop::maximize() {
  gtk_window_maximize(m_window);
}
void gtk_desktop::unmaximize() {
  gtk_window_unmaximize(m_window);
}

void gtk_desktop::set_fullscreen(bool on) {
  if (on) {
    gtk_window_fullscreen(m_window);
  } else {
    gtk_window_unfullscreen(m_window);
  }
}

void gtk_desktop::set_inner_size(size_px logical) {
  const size_px window = window_for_page(logical, page_chrome());
  gtk_window_resize(m_window, window.width, window.height);
  m_pending_size = window;
}

void gtk_desktop::center() {
  GdkMonitor* m = monitor_of(m_window);
  if (m == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_workarea(m, &area);
  // A resize asked for just before is not reported by the window system yet; centre the size
  // that is coming, not the one that is leaving.
  int w = 0;
  int h = 0;
  if (m_pending_size) {
    w = m_pending_size->width;
    h = m_pending_size->height;
  } else {
    gtk_window_get_size(m_window, &w, &h);
  }
  gtk_window_move(m_window, area.x + std::max(0, (area.width - w) / 2),
                  area.y + std::max(0, (area.height - h) / 2));
}

namespace {

/// One download in flight: the body grows chunk by chunk so large packages report progress.
struct download_job {
  g_object_ptr<SoupMessage> msg;
  g_object_ptr<GInputStream> body_stream;
  std::size_t max_bytes;
  std::size_t total = 0;
  std::optional<std::size_t> expected;  // the announced length of an uncompressed body
  std::string body;
  desktop_services::progress_fn progress;
  std::function<void(result<std::string>)> done;
};

constexpr gsize k_download_chunk = 256 * 1024;

void read_next_chunk(std::unique_ptr<download_job> job);

void on_chunk(GObject* source, GAsyncResult* res, gpointer data) {
  std::unique_ptr<download_job> job(static_cast<download_job*>(data));
  GError* raw_error = nullptr;
  handle<GBytes, g_bytes_unref> chunk(
      g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), res, &raw_error));
  g_error_ptr error(raw_error);
  if (error) return job->done(fail(std::string(error->message)));
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_bytes_get_data(chunk.get(), &size));
  if (size == 0) {
    // A connection that closes early hands over less than the server announced; the caller
    // must not take a truncated package or manifest for a whole one.
    if (job->expected && job->body.size() != *job->expected) {
      return job->done(fail("the download ended early: " + std::to_string(job->body.size()) +
                            " of " + std::to_string(*job->expected) + " bytes"));
    }
    auto body = std::move(job->body);
    return job->done(std::move(body));
  }
  if (job->body.size() + size > job->max_bytes) {
    return job->done(fail(std::string("answer is too large")));
  }
  job->body.append(bytes, size);
  if (job->progress) job->progress(job->body.size(), job->total);
  read_next_chunk(std::move(job));
}

void read_next_chunk(std::unique_ptr<download_job> job) {
  GInputStream* stream = job->body_stream.get();
  g_input_stream_read_bytes_async(stream, k_download_chunk, G_PRIORITY_DEFAULT, nullptr, on_chunk,
                                  job.release());
}

void on_sent(GObject* source, GAsyncResult* res, gpointer data) {
  std::unique_ptr<download_job> job(static_cast<download_job*>(data));
  GError* raw_error = nullptr;
  g_object_ptr<GInputStream> stream(
      soup_session_send_finish(SOUP_SESSION(source), res, &raw_error));
  g_error_ptr error(raw_error);
  if (error) return job->done(fail(std::string(error->message)));
  const auto status = soup_message_get_status(job->msg.get());
  if (status == SOUP_STATUS_NO_CONTENT) return job->done(fail(std::string(k_http_no_content)));
  if (status != SOUP_STATUS_OK) {
    return job->done(fail("the server did not respond with a successful status code (" +
                          std::to_string(status) + ")"));
  }
  SoupMessageHeaders* headers = soup_message_get_response_headers(job->msg.get());
  if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
    const auto length = soup_message_headers_get_content_length(headers);
    if (length > 0 && static_cast<std::size_t>(length) > job->max_bytes) {
      return job->done(fail(std::string("answer is too large")));
    }
    job->total = static_cast<std::size_t>(length);
    // A compressed body arrives decoded, longer than announced; only a plain one is checked.
    const char* encoding = soup_message_headers_get_one(headers, "Content-Encoding");
    if (encoding == nullptr || g_ascii_strcasecmp(encoding, "identity") == 0) {
      job->expected = job->total;
    }
  }
  job->body_stream = std::move(stream);
  read_next_chunk(std::move(job));
}

}  // namespace

void gtk_desktop::http_get(const std::string& url, std::size_t max_bytes, progress_fn progress,
                           std::function<void(result<std::string>)> done) {
  if (!m_http) m_http.reset(soup_session_new_with_options("timeout", 30, nullptr));
  SoupMessage* msg = soup_message_new("GET", url.c_str());
  if (msg == nullptr) {
    done(fail("not a valid address: " + url));
    return;
  }
  auto job = std::make_unique<download_job>();
  job->msg.reset(msg);
  job->max_bytes = max_bytes;
  job->progress = std::move(progress);
  job->done = std::move(done);
  soup_session_send_async(m_http.get(), msg, G_PRIORITY_DEFAULT, nullptr, on_sent, job.release());
}

std::string gtk_desktop::executable_path() {
  g_chars_ptr self(g_file_read_link("/proc/self/exe", nullptr));
  return self ? self.get() : "";
}

result<unit> gtk_desktop::open_with_system(const std::string& uri) {
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &raw)) {
    g_error_ptr error(raw);
    return fail("cannot open " + uri + ": " + (error ? error->message : "no handler"));
  }
  return unit{};
}

result<unit> gtk_desktop::restart() {
  // The new copy starts only after this one has left: it stops the local cloud it runs (a new
  // copy would find the database folder still in use) and gives up the application's name on
  // the desktop (a new copy would otherwise just bring this window forward and quit). main()
  // starts it once everything is down; leaving the event loop normally also lets WebKit flush
  // local storage.
  g_chars_ptr self(g_file_read_link("/proc/self/exe", nullptr));
  if (!self) return fail(std::string("cannot find this executable"));
  m_relaunch = true;
  exit(0);
  return unit{};
}

void gtk_desktop::run_on_main_thread(std::function<void()> task) {
  // g_idle_add is safe from any thread; the default main context runs the task on the next
  // turn of the loop, and the destroy notify frees it even if the loop ends first.
  g_idle_add_full(
      G_PRIORITY_DEFAULT_IDLE,
      +[](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      +[](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void gtk_desktop::exit(int code) {
  m_exit_code = code;
  // Leaving from an idle callback lets the bridge deliver this call's answer first. An exit or
  // an update's restart closes like the window does: the page finishes its saves first.
  g_idle_add(
      +[](gpointer p) -> gboolean {
        auto* self = static_cast<gtk_desktop*>(p);
        if (self->m_close_request) {
          self->m_close_request();
        } else if (gtk_main_level() > 0) {
          gtk_main_quit();
        }
        return G_SOURCE_REMOVE;
      },
      this);
}

}  // namespace nerith::host
