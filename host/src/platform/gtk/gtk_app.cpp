// The window `main`: a WebKitGTK view showing the embedded interface from nerith://localhost,
// the bridge that carries the page's host calls to the command table, and the event loop.
#include "gtk_app.hpp"

#include <glib-unix.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "core/asset_table.hpp"
#include "core/brotli_codec.hpp"
#include "core/host_texts.hpp"
#include "core/navigation_guard.hpp"
#include "core/page_scripts.hpp"
#include "core/status_pages.hpp"

namespace nerith::host {
namespace {

constexpr const char* k_self_test_channel = "nerithSelfTest";

// How long a closing window waits for the page to send (or keep locally) what it has not
// saved. Past it the app closes anyway: a page that hangs must not keep the app open.
constexpr guint k_close_bound_ms = 5000;
// What the page gets of that bound for its own steps, so its answer (with the local copies it
// kept) still arrives before the host gives up on it.
constexpr int k_page_leave_ms = 4000;
// A close that is over within this shows nothing; a longer one says why the window stays.
constexpr guint k_saving_note_after_ms = 300;

bool on_our_origin(const char* uri) {
  return uri != nullptr && on_application_origin(uri);
}

bool handed_to_system(const char* uri) {
  return uri != nullptr && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://") ||
                            g_str_has_prefix(uri, "mailto:") || g_str_has_prefix(uri, "tel:"));
}

/// Frames the page embeds (the video player) load these without asking the user.
bool embeddable(const char* uri) {
  return uri != nullptr && (g_str_has_prefix(uri, "https://") || g_str_has_prefix(uri, "about:") ||
                            g_str_has_prefix(uri, "data:") || g_str_has_prefix(uri, "blob:"));
}

std::string read_text_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

/// The icons from the embedded images in `paths`, largest first, set for the window and as the
/// default for the dialogs it opens. An image that is missing or does not decode is skipped; if
/// none is left the desktop shows its generic icon, which we say, since the build should have
/// rendered them.
void set_window_icons(GtkWindow* window, const asset_table& assets,
                      const std::vector<std::string>& paths) {
  GList* icons = nullptr;
  for (const std::string& path : paths) {
    const embedded_asset* asset = assets.find(path);
    if (asset == nullptr) continue;
    auto png = brotli_decompress(
        std::string_view(reinterpret_cast<const char*>(asset->data), asset->size), asset->raw_size);
    if (!png) continue;
    g_object_ptr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
    if (!loader) continue;
    const bool ok =
        gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(png->data()),
                                png->size(), nullptr) &&
        gdk_pixbuf_loader_close(loader.get(), nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader.get()) : nullptr;
    if (pixbuf != nullptr) icons = g_list_append(icons, g_object_ref(pixbuf));
  }
  if (icons == nullptr) {
    std::cerr << "[host] none of the window icon images is in this build\n";
    return;
  }
  gtk_window_set_default_icon_list(icons);
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

class gtk_shell final : public app_shell {
 public:
  gtk_shell(shell_options options, char** argv) : m_options(std::move(options)) {
    m_desktop.set_argv(argv);
  }

  desktop_services& desktop() override { return m_desktop; }

  ~gtk_shell() override {
    if (m_application) g_signal_handlers_disconnect_by_data(m_application.get(), this);
  }

  result<int> run(const app_context& ctx, const command_table& commands, const data_dirs& dirs,
                  page_backend backend) override;
  bool hand_over_to_running_instance() override;
  bool relaunch_requested() const override { return m_desktop.relaunch_requested(); }

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_self_test_message(WebKitUserContentManager*, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_configure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self);
  static void on_page_ready_to_close(GObject* view, GAsyncResult* result, gpointer self);

  result<unit> build_view(const data_dirs& dirs);
  void load_start_page();
  void show_failure(const cloud_failure& failure);
  /// The backend stopped for good while the interface was up: the page keeps what it has not
  /// sent in its local copies (it could not reach the cloud anyway), then the failure replaces it.
  void show_failure_over_page(const cloud_failure& failure);
  void emit_to_page(const std::string& event, const std::string& payload_json);
  void finish_self_test(int code, const std::string& detail);
  /// Every way out of the app comes here: the page is asked to finish, and the loop ends once it
  /// answered or the bound passed. A second request while waiting changes nothing.
  void request_close();
  void show_saving_note();
  void finish_close(const char* why);

  shell_options m_options;
  gtk_desktop m_desktop;
  const app_context* m_ctx = nullptr;
  const command_table* m_commands = nullptr;
  std::unique_ptr<asset_server> m_server;
  g_object_ptr<GApplication> m_application;
  g_object_ptr<WebKitWebContext> m_web_context;
  g_object_ptr<WebKitUserContentManager> m_content;
  WebKitWebView* m_view = nullptr;     // owned by the window
  GtkWidget* m_window = nullptr;       // owned by GTK until destroyed
  GtkWidget* m_saving_note = nullptr;  // owned by the window
  bool m_closing = false;
  bool m_closed = false;
  guint m_close_timer = 0;
  guint m_note_timer = 0;
  std::string m_page_language;  // the interface's, read when a close begins
  size_px m_last_size{};
  bool m_self_test_done = false;
  std::string m_bridge_token = make_bridge_token();
};

void gtk_shell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self_ptr) {
  auto* self = static_cast<gtk_shell*>(self_ptr);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  auto answer = self->m_server->respond(uri != nullptr ? uri : "");
  int status = 200;
  std::string content_type;
  auto body = std::make_unique<std::string>();
  if (answer) {
    content_type = std::move(answer->content_type);
    *body = std::move(answer->body);
  } else {
    status = answer.error().status;
    content_type = "text/plain; charset=utf-8";
    *body = answer.error().message;
  }
  const auto size = body->size();
  const char* data = body->data();
  handle<GBytes, g_bytes_unref> bytes(g_bytes_new_with_free_func(
      data, size,
      +[](gpointer p) { std::unique_ptr<std::string> drop(static_cast<std::string*>(p)); },
      body.release()));
  g_object_ptr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  g_object_ptr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  webkit_uri_scheme_response_set_status(response.get(), status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The interface never changes while the process runs, but a restart after an update must not
  // show the old bundle from the web view's cache.
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  // Custom headers replace the response's own, so the content type goes in here too; without it
  // nosniff would stop the scripts from running.
  soup_message_headers_append(headers, "Content-Type", content_type.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes `headers`
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean gtk_shell::on_bridge_message(WebKitUserContentManager*, JSCValue* value,
                                      WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<gtk_shell*>(self_ptr);
  // Calls only count from our own page; a frame or a page from elsewhere gets nothing.
  if (!on_our_origin(webkit_web_view_get_uri(self->m_view))) {
    webkit_script_message_reply_return_error_message(
        reply, "host calls are only accepted from the application");
    return TRUE;
  }
  if (!jsc_value_is_object(value)) {
    webkit_script_message_reply_return_error_message(reply, "a host call is {cmd, args}");
    return TRUE;
  }
  g_object_ptr<JSCValue> cmd(jsc_value_object_get_property(value, "cmd"));
  g_object_ptr<JSCValue> args(jsc_value_object_get_property(value, "args"));
  g_object_ptr<JSCValue> token(jsc_value_object_get_property(value, "token"));
  g_chars_ptr token_text(jsc_value_is_string(token.get()) ? jsc_value_to_string(token.get())
                                                          : nullptr);
  if (!token_text || self->m_bridge_token != token_text.get()) {
    webkit_script_message_reply_return_error_message(
        reply, "host calls are only accepted from the application");
    return TRUE;
  }
  if (!jsc_value_is_string(cmd.get()) || !jsc_value_is_string(args.get())) {
    webkit_script_message_reply_return_error_message(reply,
                                                     "a host call is {cmd: text, args: JSON text}");
    return TRUE;
  }
  g_chars_ptr cmd_text(jsc_value_to_string(cmd.get()));
  g_chars_ptr args_text(jsc_value_to_string(args.get()));
  // The reply may come after this handler returns (dialogs); the answer is made in a fresh value
  // of the page's context, which we keep alive with the reply.
  auto reply_ref = std::shared_ptr<WebKitScriptMessageReply>(webkit_script_message_reply_ref(reply),
                                                             webkit_script_message_reply_unref);
  auto js_context = std::shared_ptr<JSCContext>(
      static_cast<JSCContext*>(g_object_ref(jsc_value_get_context(value))), g_object_unref);
  self->m_commands->dispatch(
      self->m_ctx->permissions, self->m_ctx->config.window_label, cmd_text.get(), args_text.get(),
      [reply_ref, js_context](call_result r) {
        if (!r) {
          webkit_script_message_reply_return_error_message(reply_ref.get(), r.error().c_str());
          return;
        }
        const std::string text =
            r.value().is_null() ? std::string()
                                : r.value().dump(-1, ' ', false, json::error_handler_t::replace);
        g_object_ptr<JSCValue> out(jsc_value_new_string(js_context.get(), text.c_str()));
        webkit_script_message_reply_return_value(reply_ref.get(), out.get());
      });
  return TRUE;
}

gboolean gtk_shell::on_self_test_message(WebKitUserContentManager*, JSCValue* value,
                                         WebKitScriptMessageReply* reply, gpointer self_ptr) {
  auto* self = static_cast<gtk_shell*>(self_ptr);
  g_object_ptr<JSCValue> pass(jsc_value_object_get_property(value, "pass"));
  g_object_ptr<JSCValue> detail(jsc_value_object_get_property(value, "detail"));
  g_chars_ptr detail_text(jsc_value_to_string(detail.get()));
  g_object_ptr<JSCValue> none(jsc_value_new_null(jsc_value_get_context(value)));
  webkit_script_message_reply_return_value(reply, none.get());
  self->finish_self_test(
      jsc_value_is_boolean(pass.get()) && jsc_value_to_boolean(pass.get()) ? 0 : 1,
      detail_text ? detail_text.get() : "");
  return TRUE;
}

void gtk_shell::finish_self_test(int code, const std::string& detail) {
  if (m_self_test_done) return;
  m_self_test_done = true;
  std::printf("self-test: %s %s\n",
              code == 0   ? "PASS"
              : code == 1 ? "FAIL"
                          : "TIMEOUT",
              detail.c_str());
  std::fflush(stdout);
  m_desktop.set_exit_code(code);
  if (m_options.self_test_hold_file.empty()) {
    gtk_main_quit();
    return;
  }
  // The test takes its screenshot while we wait for its go-ahead file.
  g_timeout_add(
      100,
      +[](gpointer p) -> gboolean {
        auto* s = static_cast<gtk_shell*>(p);
        if (!g_file_test(s->m_options.self_test_hold_file.c_str(), G_FILE_TEST_EXISTS))
          return G_SOURCE_CONTINUE;
        gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      this);
}

gboolean gtk_shell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self_ptr) {
  auto* self = static_cast<gtk_shell*>(self_ptr);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;

  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && on_our_origin(uri)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // Mail and phone addresses never load in a web view; a link the user followed out of the
  // application, or one meant for a new window, belongs in the system's browser.
  const bool mail_or_phone =
      uri != nullptr && (g_str_has_prefix(uri, "mailto:") || g_str_has_prefix(uri, "tel:"));
  const bool leaves_by_click =
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ||
      webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (handed_to_system(uri) && (mail_or_phone || (gesture && leaves_by_click))) {
    webkit_policy_decision_ignore(decision);
    if (auto r = self->m_desktop.open_with_system(uri); !r) {
      std::cerr << "[host] " << r.error() << "\n";
    }
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && embeddable(uri)) {
    // Embedded frames; the main frame is guarded in on_load_changed.
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

void gtk_shell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  // The window shows the application and nothing else: a script sending the main frame away is
  // stopped before the new page replaces ours.
  if (event == WEBKIT_LOAD_STARTED || event == WEBKIT_LOAD_REDIRECTED) {
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && leaves_application(uri)) {
      std::cerr << "[host] refused to leave the application for " << uri << "\n";
      webkit_web_view_stop_loading(view);
    }
  }
}

gboolean gtk_shell::on_configure(GtkWidget*, GdkEventConfigure*, gpointer self_ptr) {
  auto* self = static_cast<gtk_shell*>(self_ptr);
  self->m_desktop.on_configured();
  const auto size = self->m_desktop.inner_size_physical();
  if (size.width != self->m_last_size.width || size.height != self->m_last_size.height) {
    self->m_last_size = size;
    self->emit_to_page("resized", "{\"width\":" + std::to_string(size.width) +
                                      ",\"height\":" + std::to_string(size.height) + "}");
  }
  return FALSE;
}

gboolean gtk_shell::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self_ptr) {
  static_cast<gtk_shell*>(self_ptr)->m_desktop.on_window_state(event->new_window_state);
  return FALSE;
}

void gtk_shell::emit_to_page(const std::string& event, const std::string& payload_json) {
  if (m_view == nullptr) return;
  const std::string script = "window.__NERITH_HOST__ && window.__NERITH_HOST__.__emit(" +
                             json(event).dump() + ", " + payload_json + ");";
  webkit_web_view_evaluate_javascript(m_view, script.c_str(), -1, nullptr, nullptr, nullptr,
                                      nullptr, nullptr);
}

void gtk_shell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                      gpointer self_ptr) {
  auto* self = static_cast<gtk_shell*>(self_ptr);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, self->m_ctx->config.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer p) -> WebKitWebView* {
                     return static_cast<gtk_shell*>(p)->m_view;
                   }),
                   self);
}

result<unit> gtk_shell::build_view(const data_dirs& dirs) {
  const auto& config = m_ctx->config;
  g_object_ptr<WebKitWebsiteDataManager> data(
      webkit_website_data_manager_new("base-data-directory", dirs.data.c_str(),
                                      "base-cache-directory", dirs.cache.c_str(), nullptr));
  if (!data) return fail(std::string("web view storage"));
  m_web_context.reset(webkit_web_context_new_with_website_data_manager(data.get()));
  if (!m_web_context) return fail(std::string("web view context"));
  const std::string scheme(k_scheme);
  webkit_web_context_register_uri_scheme(m_web_context.get(), scheme.c_str(), on_scheme_request,
                                         this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(m_web_context.get());
  // Secure: crypto.subtle and the like work for the interface. CORS-enabled: the page can fetch
  // its own origin the way it would over https.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  if (m_options.automation) {
    webkit_web_context_set_automation_allowed(m_web_context.get(), TRUE);
    g_signal_connect(m_web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     this);
  }

  m_content.reset(webkit_user_content_manager_new());
  const std::string channel(k_bridge_channel);
  g_signal_connect(m_content.get(), ("script-message-with-reply-received::" + channel).c_str(),
                   G_CALLBACK(on_bridge_message), this);
  if (!webkit_user_content_manager_register_script_message_handler_with_reply(
          m_content.get(), channel.c_str(), nullptr)) {
    return fail(std::string("bridge channel"));
  }
  const std::string bridge = bridge_script(m_bridge_token);
  WebKitUserScript* script =
      webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(m_content.get(), script);
  webkit_user_script_unref(script);

  if (!m_options.self_test_script.empty()) {
    const std::string test_source = read_text_file(m_options.self_test_script);
    if (test_source.empty()) return fail("self-test script " + m_options.self_test_script);
    g_signal_connect(
        m_content.get(),
        (std::string("script-message-with-reply-received::") + k_self_test_channel).c_str(),
        G_CALLBACK(on_self_test_message), this);
    webkit_user_content_manager_register_script_message_handler_with_reply(
        m_content.get(), k_self_test_channel, nullptr);
    WebKitUserScript* test =
        webkit_user_script_new(test_source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
    webkit_user_content_manager_add_script(m_content.get(), test);
    webkit_user_script_unref(test);
  }

  m_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", m_web_context.get(),
                                        "user-content-manager", m_content.get(),
                                        "is-controlled-by-automation",
                                        m_options.automation ? TRUE : FALSE, nullptr));
  if (m_view == nullptr) return fail(std::string("web view"));
  // Spell checking starts off: the page turns it on with the writer's language once it knows
  // whether the open manuscript wants it.
  webkit_web_context_set_spell_checking_enabled(m_web_context.get(), FALSE);
  m_desktop.attach_web_context(m_web_context.get());
  install_web_permissions(m_view, m_web_context.get());
  g_signal_connect(m_view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(m_view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(m_view, "script-dialog",
                   G_CALLBACK(+[](WebKitWebView* v, WebKitScriptDialog* d, gpointer p) -> gboolean {
                     return handle_script_dialog(v, d,
                                                 GTK_WINDOW(static_cast<gtk_shell*>(p)->m_window));
                   }),
                   this);
  // A page may not open windows of its own; new-window requests are decided in decide-policy.
  g_signal_connect(m_view, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                     return nullptr;
                   }),
                   nullptr);
  if (m_options.automation) {
    // The driver ends its session by closing the view and expects it gone at once; a session
    // is a test's, with nothing of a writer's to wait for.
    g_signal_connect(m_view, "close",
                     G_CALLBACK(+[](WebKitWebView*, gpointer) { gtk_main_quit(); }), nullptr);
  }

  m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(m_window);
  gtk_widget_set_name(m_window, config.window_label.c_str());
  gtk_window_set_title(window, config.window_title.c_str());
  gtk_window_set_default_size(window, config.window_width, config.window_height);
  gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
  gtk_window_set_role(window, config.window_label.c_str());
  set_window_icons(window, *m_ctx->assets, config.window_icons);
  m_desktop.attach(window);
  g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer p) {
                     static_cast<gtk_shell*>(p)->m_desktop.attach(nullptr);
                     static_cast<gtk_shell*>(p)->m_view = nullptr;
                     static_cast<gtk_shell*>(p)->m_window = nullptr;
                     static_cast<gtk_shell*>(p)->m_saving_note = nullptr;
                     if (gtk_main_level() > 0) gtk_main_quit();
                   }),
                   this);
  // The title bar's close button, Close Window and Quit all arrive here (the menu closes the
  // window rather than ending the loop); the window stays until the page has finished.
  g_signal_connect(m_window, "delete-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer p) -> gboolean {
                     static_cast<gtk_shell*>(p)->request_close();
                     return TRUE;
                   }),
                   this);
  g_signal_connect(m_window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(m_window, "window-state-event", G_CALLBACK(on_window_state), this);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  install_menu_bar(GTK_BOX(box), window, m_view, m_desktop, config.product_name, config.version);
  // The "Saving…" note floats over the page, so it shows even when the page itself is stuck.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), GTK_WIDGET(m_view));
  m_saving_note = gtk_label_new(nullptr);
  gtk_widget_set_name(m_saving_note, "nerith-saving-note");
  gtk_widget_set_halign(m_saving_note, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(m_saving_note, GTK_ALIGN_CENTER);
  gtk_widget_set_no_show_all(m_saving_note, TRUE);
  {
    g_object_ptr<GtkCssProvider> css(gtk_css_provider_new());
    gtk_css_provider_load_from_data(css.get(),
                                    "#nerith-saving-note { background: #2b2622; color: #f6f1e7;"
                                    " padding: 12px 24px; border-radius: 6px; font-size: 15px; }",
                                    -1, nullptr);
    gtk_style_context_add_provider(gtk_widget_get_style_context(m_saving_note),
                                   GTK_STYLE_PROVIDER(css.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  }
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), m_saving_note);
  gtk_box_pack_start(GTK_BOX(box), overlay, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(m_window), box);
  // The configured size is the page's, so the window grows by the menu bar above it. The bar
  // has a height only once it is visible, so the window's contents are shown first (the window
  // itself still waits for run()).
  gtk_widget_show_all(box);
  // The overlay is what the box holds and is exactly the page's size.
  m_desktop.attach_page(overlay);
  m_desktop.set_inner_size({config.window_width, config.window_height});
  return unit{};
}

bool gtk_shell::hand_over_to_running_instance() {
  // The desktop's session bus knows which process holds the application's name; a second
  // launch from the menu finds the first there and asks it to come forward. Without a session
  // bus GLib carries on as a lone instance, and the data folder's lock still keeps a second
  // copy from starting another database on the same folder.
  m_application.reset(g_application_new("com.nerith.studio", m_options.single_instance
                                                                 ? G_APPLICATION_DEFAULT_FLAGS
                                                                 : G_APPLICATION_NON_UNIQUE));
  GError* raw = nullptr;
  if (!g_application_register(m_application.get(), nullptr, &raw)) {
    g_error_ptr error(raw);
    std::cerr << "[host] running without the single-window check: "
              << (error ? error->message : "unknown error") << "\n";
    return false;
  }
  if (g_application_get_is_remote(m_application.get())) {
    g_application_activate(m_application.get());
    // The request goes out asynchronously; make sure it left before this process does.
    if (GDBusConnection* bus = g_application_get_dbus_connection(m_application.get())) {
      g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }
    return true;
  }
  g_signal_connect(m_application.get(), "activate", G_CALLBACK(+[](GApplication*, gpointer p) {
                     auto* self = static_cast<gtk_shell*>(p);
                     if (self->m_window != nullptr) gtk_window_present(GTK_WINDOW(self->m_window));
                   }),
                   this);
  return false;
}

void gtk_shell::load_start_page() {
  if (m_view == nullptr || m_options.automation) return;
  const std::string start = std::string(k_origin) + m_ctx->config.start_page;
  webkit_web_view_load_uri(m_view, start.c_str());
}

void gtk_shell::show_failure(const cloud_failure& failure) {
  std::cerr << "[host] " << failure.what << ": " << failure.detail << "\n";
  if (!failure.log.empty()) std::cerr << "[host] log: " << failure.log.string() << "\n";
  // Under automation the driver owns what the view shows.
  if (m_view == nullptr || m_options.automation) return;
  // Outside our origin and without the bridge: this screen can call nothing in the host.
  const std::string html = failure_page_html(m_ctx->config.product_name, failure);
  webkit_web_view_load_html(m_view, html.c_str(), "about:blank");
}

void gtk_shell::request_close() {
  if (m_closing || m_closed) return;
  m_closing = true;
  // Only the interface has anything to finish; the host's own screens close at once.
  if (m_view == nullptr || !on_our_origin(webkit_web_view_get_uri(m_view))) {
    finish_close("nothing to save");
    return;
  }
  m_close_timer = g_timeout_add(
      k_close_bound_ms,
      +[](gpointer p) -> gboolean {
        auto* self = static_cast<gtk_shell*>(p);
        self->m_close_timer = 0;
        std::cerr << "[host] the page did not finish its saves within " << k_close_bound_ms
                  << " ms; closing anyway\n";
        self->finish_close("bound passed");
        return G_SOURCE_REMOVE;
      },
      this);
  m_note_timer = g_timeout_add(
      k_saving_note_after_ms,
      +[](gpointer p) -> gboolean {
        auto* self = static_cast<gtk_shell*>(p);
        self->m_note_timer = 0;
        self->show_saving_note();
        return G_SOURCE_REMOVE;
      },
      this);
  // The note speaks the interface's language, which the page keeps on its root element.
  webkit_web_view_evaluate_javascript(
      m_view, "document.documentElement.lang", -1, nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer p) {
        g_object_ptr<JSCValue> lang(
            webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr));
        if (!lang || !jsc_value_is_string(lang.get())) return;
        g_chars_ptr text(jsc_value_to_string(lang.get()));
        static_cast<gtk_shell*>(p)->m_page_language = text.get();
      },
      this);
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  g_variant_dict_insert(&args, "bound", "i", k_page_leave_ms);
  // The page's answer is a promise; WebKit resolves it before calling back. The shell outlives
  // the call: the loop that delivers it ends only in finish_close().
  webkit_web_view_call_async_javascript_function(
      m_view,
      "const host = window.__NERITH_HOST__;"
      "return host && host.__prepareToClose ? await host.__prepareToClose(bound) : 'null';",
      -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr, on_page_ready_to_close, this);
}

void gtk_shell::on_page_ready_to_close(GObject* view, GAsyncResult* result, gpointer self_ptr) {
  auto* self = static_cast<gtk_shell*>(self_ptr);
  GError* raw = nullptr;
  g_object_ptr<JSCValue> answer(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
  g_error_ptr error(raw);
  if (!answer) {
    std::cerr << "[host] the page could not finish before closing: "
              << (error ? error->message : "no answer") << "\n";
  } else {
    g_chars_ptr text(jsc_value_to_string(answer.get()));
    std::cerr << "[host] page finished before closing: " << (text ? text.get() : "") << "\n";
  }
  self->finish_close("page answered");
}

void gtk_shell::show_saving_note() {
  if (m_saving_note == nullptr || m_closed) return;
  std::string language = m_page_language;
  if (language.empty()) language = g_get_language_names()[0];
  const auto text = host_text_in(host_text::saving_before_close, language);
  gtk_label_set_text(GTK_LABEL(m_saving_note), std::string(text).c_str());
  gtk_widget_show(m_saving_note);
}

void gtk_shell::finish_close(const char* why) {
  if (m_closed) return;
  m_closed = true;
  if (m_close_timer != 0) g_source_remove(m_close_timer);
  if (m_note_timer != 0) g_source_remove(m_note_timer);
  m_close_timer = m_note_timer = 0;
  std::cerr << "[host] closing (" << why << ")\n";
  std::cerr.flush();
  // The window and its web view go now, while the loop still runs: WebKit closes the page
  // and its storage connections in order rather than at process exit.
  if (m_window != nullptr) gtk_widget_destroy(m_window);
  if (gtk_main_level() > 0) gtk_main_quit();
}

void gtk_shell::show_failure_over_page(const cloud_failure& failure) {
  if (m_closing || m_view == nullptr) return;
  if (!on_our_origin(webkit_web_view_get_uri(m_view))) {
    show_failure(failure);
    return;
  }
  struct pending {
    gtk_shell* self;
    cloud_failure failure;
  };
  GVariantDict args;
  g_variant_dict_init(&args, nullptr);
  // No time for sends: nothing answers. The page's copies are written before it answers.
  g_variant_dict_insert(&args, "bound", "i", 0);
  webkit_web_view_call_async_javascript_function(
      m_view,
      "const host = window.__NERITH_HOST__;"
      "return host && host.__prepareToClose ? await host.__prepareToClose(bound) : 'null';",
      -1, g_variant_dict_end(&args), nullptr, nullptr, nullptr,
      +[](GObject* view, GAsyncResult* result, gpointer p) {
        std::unique_ptr<pending> done(static_cast<pending*>(p));
        g_object_ptr<JSCValue> answer(webkit_web_view_call_async_javascript_function_finish(
            WEBKIT_WEB_VIEW(view), result, nullptr));
        if (!done->self->m_closing) done->self->show_failure(done->failure);
      },
      new pending{this, failure});
}

result<int> gtk_shell::run(const app_context& ctx, const command_table& commands,
                           const data_dirs& dirs, page_backend backend) {
  m_ctx = &ctx;
  m_commands = &commands;
  auto page_script = backend.page_script;
  m_server = std::make_unique<asset_server>(*ctx.assets, [page_script] { return page_script(); });
  if (auto built = build_view(dirs); !built)
    return fail("could not build the application: " + built.error());

  // A desktop logout or a `kill` closes like the window's close button: the page finishes
  // first, then the local cloud stops in order. A repeated signal waits for the same close.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        sig,
        +[](gpointer p) -> gboolean {
          static_cast<gtk_shell*>(p)->request_close();
          return G_SOURCE_CONTINUE;
        },
        this);
  }
  m_desktop.set_close_request([this] { request_close(); });

  if (backend.watch) {
    backend.watch([this](const cloud_failure& failure) {
      m_desktop.run_on_main_thread([this, failure] { show_failure_over_page(failure); });
    });
  }
  gtk_widget_show_all(m_window);
  gtk_widget_grab_focus(GTK_WIDGET(m_view));
  std::thread preparing;
  if (backend.prepare) {
    if (!m_options.automation) {
      const std::string html = starting_page_html(ctx.config.product_name);
      webkit_web_view_load_html(m_view, html.c_str(), "about:blank");
    }
    // The window is up at once; the interface loads when its backend answers.
    preparing = std::thread([this, prepare = backend.prepare] {
      auto ready = prepare();
      std::optional<cloud_failure> failed;
      if (!ready) failed = ready.error();
      m_desktop.run_on_main_thread([this, failed] {
        if (failed) {
          show_failure(*failed);
        } else {
          load_start_page();
        }
      });
    });
  } else {
    // Under automation the driver navigates; a load of our own would race it.
    load_start_page();
  }
  if (!m_options.self_test_script.empty()) {
    g_timeout_add_seconds(
        static_cast<guint>(m_options.self_test_timeout_s),
        +[](gpointer p) -> gboolean {
          static_cast<gtk_shell*>(p)->finish_self_test(2, "no verdict from the page in time");
          return G_SOURCE_REMOVE;
        },
        this);
  }
  gtk_main();
  m_desktop.set_close_request({});
  if (m_close_timer != 0) g_source_remove(m_close_timer);
  if (m_note_timer != 0) g_source_remove(m_note_timer);
  m_close_timer = m_note_timer = 0;
  if (m_window != nullptr) gtk_widget_destroy(m_window);
  // A window closed while the cloud was still starting: the start is cancelled rather than
  // left to finish behind no window (holding the data folder, so a new launch would find it
  // taken), and main() then stops whatever it had started.
  if (preparing.joinable()) {
    if (backend.cancel) backend.cancel();
    preparing.join();
  }
  return m_desktop.exit_code();
}

}  // namespace

result<std::unique_ptr<app_shell>> make_app_shell(int& argc, char**& argv, shell_options options) {
  g_set_prgname("com.nerith.studio");
  if (!gtk_init_check(&argc, &argv)) return fail(std::string("cannot open the display"));
  // The window's class is what a desktop matches against the installed menu entry
  // (StartupWMClass); GDK would otherwise capitalise the first letter of the name. Set after
  // the toolkit's start, which derives its own from the program name.
  gdk_set_program_class("com.nerith.studio");
  std::unique_ptr<app_shell> shell = std::make_unique<gtk_shell>(std::move(options), argv);
  return shell;
}

}  // namespace nerith::host
