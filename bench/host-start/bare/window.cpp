// The yardstick for the host's start-up: one GTK window holding one WebKitGTK view that shows the
// built interface straight from a folder on disk, with nothing else around it. It does only what
// the page needs in order to run at all: its absolute paths served under a scheme of its own (a
// file:// page could not load "/assets/..."), the cloud announcement the page reads before its
// modules, and web storage in a folder of its own. No menu, no bridge, no icons, no policies.
//
// The page script given on the command line is injected at document end, exactly as the host
// injects its self-test script, and reports on the same channel; its report is printed as
//   self-test: PASS <detail>
// and the window stays open until SIGTERM, so its memory can be read while the screen is shown.
//
//   window <page folder> <cloud config json> <data folder> <page script>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr const char* k_scheme = "nerith";
constexpr const char* k_start = "nerith://localhost/index.html";
constexpr const char* k_channel = "nerithSelfTest";
// The host's window shows the page at 800 x 600 below its menu bar; the page gets the same here.
constexpr int k_width = 800;
constexpr int k_height = 600;

struct g_free_deleter {
  void operator()(gpointer p) const { g_free(p); }
};
using g_chars = std::unique_ptr<char, g_free_deleter>;
struct g_object_deleter {
  void operator()(gpointer p) const { g_object_unref(p); }
};
template <typename T>
using g_object = std::unique_ptr<T, g_object_deleter>;
struct g_bytes_deleter {
  void operator()(GBytes* p) const { g_bytes_unref(p); }
};
using g_bytes = std::unique_ptr<GBytes, g_bytes_deleter>;
struct g_error_deleter {
  void operator()(GError* p) const { g_error_free(p); }
};
using g_error = std::unique_ptr<GError, g_error_deleter>;

struct page_source {
  std::string folder;
  std::string cloud_script;
};

std::string_view content_type_for(std::string_view path) {
  struct entry {
    std::string_view ending, type;
  };
  static constexpr entry k_types[] = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".png", "image/png"},
      {".svg", "image/svg+xml"},
      {".jpg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".wasm", "application/wasm"},
  };
  for (const auto& e : k_types) {
    if (path.size() >= e.ending.size() && path.substr(path.size() - e.ending.size()) == e.ending)
      return e.type;
  }
  return "application/octet-stream";
}

void answer(WebKitURISchemeRequest* request, GBytes* body, std::string_view type) {
  g_object<GInputStream> stream(g_memory_input_stream_new_from_bytes(body));
  g_object<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(g_bytes_get_size(body))));
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(type).c_str());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* source = static_cast<const page_source*>(data);
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path == "/local-cloud.js") {
    g_bytes body(g_bytes_new(source->cloud_script.data(), source->cloud_script.size()));
    answer(request, body.get(), content_type_for(path));
    return;
  }
  // The page's own files only; like the host, any other path gets the page (client routes).
  if (path.empty() || path == "/" || path.find("..") != std::string::npos) path = "/index.html";
  std::string file = source->folder + path;
  if (!g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) {
    path = "/index.html";
    file = source->folder + path;
  }
  gchar* contents = nullptr;
  gsize size = 0;
  GError* raw_error = nullptr;
  if (!g_file_get_contents(file.c_str(), &contents, &size, &raw_error)) {
    g_error error(raw_error);
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  g_bytes body(g_bytes_new_take(contents, size));
  answer(request, body.get(), content_type_for(path));
}

gboolean on_report(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                   gpointer) {
  g_object<JSCValue> pass(jsc_value_object_get_property(value, "pass"));
  g_object<JSCValue> detail(jsc_value_object_get_property(value, "detail"));
  g_chars text(jsc_value_to_string(detail.get()));
  std::printf("self-test: %s %s\n", jsc_value_to_boolean(pass.get()) ? "PASS" : "FAIL",
              text ? text.get() : "");
  std::fflush(stdout);
  g_object<JSCValue> none(jsc_value_new_null(jsc_value_get_context(value)));
  webkit_script_message_reply_return_value(reply, none.get());
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s <page folder> <cloud config json> <data folder> <script>\n",
                 argv[0]);
    return 2;
  }
  const auto read = [](const char* path) {
    gchar* text = nullptr;
    return g_file_get_contents(path, &text, nullptr, nullptr) ? g_chars(text) : g_chars();
  };
  const g_chars config = read(argv[2]);
  const g_chars script_source = read(argv[4]);
  if (!config || !script_source) {
    std::fprintf(stderr, "cannot read %s\n", config ? argv[4] : argv[2]);
    return 2;
  }
  // The bench writes the config itself, with the public values only.
  page_source source{argv[1],
                     std::string("window.__NERITH_LOCAL_CLOUD__ = ") + config.get() + ";\n"};

  const std::string data = std::string(argv[3]) + "/data";
  const std::string cache = std::string(argv[3]) + "/cache";
  g_object<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  g_object<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(storage.get()));
  webkit_web_context_register_uri_scheme(context.get(), k_scheme, on_scheme_request, &source,
                                         nullptr);
  // The page's module script is loaded in CORS mode, which a custom scheme only passes once it
  // is declared CORS-enabled.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
  webkit_security_manager_register_uri_scheme_as_secure(security, k_scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, k_scheme);

  g_object<WebKitUserContentManager> content(webkit_user_content_manager_new());
  g_signal_connect(content.get(),
                   (std::string("script-message-with-reply-received::") + k_channel).c_str(),
                   G_CALLBACK(on_report), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), k_channel,
                                                                         nullptr);
  WebKitUserScript* script =
      webkit_user_script_new(script_source.get(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), script);
  webkit_user_script_unref(script);

  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                            "user-content-manager", content.get(), nullptr));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), k_width, k_height);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_unix_signal_add(
      SIGTERM,
      +[](gpointer) -> gboolean {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), k_start);
  gtk_main();
  return 0;
}
