#pragma once
// The GTK 3 + WebKitGTK shell. Private to this folder: nothing outside includes toolkit headers.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "gtk_handles.hpp"
#include "platform/app_shell.hpp"

namespace nerith::host {

/// The desktop operations over the one GTK window.
class gtk_desktop final : public desktop_services {
 public:
  void attach(GtkWindow* window) { m_window = window; }
  /// The web view, whose size is the size the page asks for and is told.
  void attach_page(GtkWidget* page) { m_page = page; }
  /// The web view's context, whose spell checker the page switches.
  void attach_web_context(WebKitWebContext* context) { m_web_context = context; }
  GtkWindow* window() const { return m_window; }
  /// Remembers state only the window-state events tell us.
  void on_window_state(GdkWindowState state);
  void on_configured() { m_pending_size.reset(); }
  void set_exit_code(int code) { m_exit_code = code; }
  int exit_code() const { return m_exit_code; }
  bool relaunch_requested() const { return m_relaunch; }
  void set_argv(char** argv) { m_argv = argv; }

  bool is_maximized() override;
  bool is_minimized() override;
  bool is_fullscreen() override;
  bool is_focused() override;
  bool is_visible() override;
  bool is_decorated() override;
  bool is_resizable() override;
  size_px inner_size_physical() override;
  size_px outer_size_physical() override;
  position_px inner_position_physical() override;
  position_px outer_position_physical() override;
  double scale_factor() override;
  std::string title() override;
  std::string theme() override;
  std::optional<monitor_info> current_monitor() override;
  std::optional<monitor_info> primary_monitor() override;
  std::vector<monitor_info> monitors() override;
  void maximize() override;
  void unmaximize() override;
  void set_fullscreen(bool on) override;
  void set_inner_size(size_px logical) override;
  void center() override;

  void show_message(const message_request& request, std::function<void()> done) override;
  void show_question(const message_request& request, bool yes_no,
                     std::function<void(bool)> done) override;
  void show_save_dialog(const save_request& request,
                        std::function<void(std::optional<std::string>)> done) override;

  void http_get(const std::string& url, std::size_t max_bytes, progress_fn progress,
                std::function<void(result<std::string>)> done) override;
  void emit_event(const std::string& name, const std::string& payload_json) override {
    if (m_event_sink) m_event_sink(name, payload_json);
  }
  /// Where emit_event delivers: the shell's web view.
  void set_event_sink(std::function<void(const std::string&, const std::string&)> sink) {
    m_event_sink = std::move(sink);
  }
  /// What exit() and restart() start instead of ending the loop: the shell's close, which lets
  /// the page finish its saves first. Empty: the loop ends at once.
  void set_close_request(std::function<void()> close) { m_close_request = std::move(close); }
  std::string executable_path() override;
  result<unit> open_with_system(const std::string& uri) override;
  void run_on_main_thread(std::function<void()> task) override;
  bool on_main_thread() override;
  result<unit> set_app_icon(std::string_view icon_bytes) override;
  result<std::vector<std::string>> set_spell_checking(
      bool enabled, const std::vector<std::string>& dictionaries) override;
  result<unit> restart() override;
  void exit(int code) override;

 private:
  /// What the window stacks around the page, in logical pixels (the menu bar).
  size_px page_chrome();

  GtkWindow* m_window = nullptr;  // owned by GTK's toplevel list
  GtkWidget* m_page = nullptr;    // owned by the window; only used while m_window is set
  WebKitWebContext* m_web_context = nullptr;  // owned by the shell, which outlives the loop
  bool m_fullscreen = false;
  bool m_minimized = false;
  std::optional<size_px> m_pending_size;  // window content asked for, not yet confirmed
  int m_exit_code = 0;
  bool m_relaunch = false;
  char** m_argv = nullptr;
  g_object_ptr<SoupSession> m_http;
  std::function<void(const std::string&, const std::string&)> m_event_sink;
  std::function<void()> m_close_request;
};

/// Installs the menu bar into `box` above the web view, wired to `window` and `view`.
void install_menu_bar(GtkBox* box, GtkWindow* window, WebKitWebView* view, gtk_desktop& desktop,
                      const std::string& product_name, const std::string& version);

/// Answers what pages ask the engine for (notifications, devices, …): our own interface gets
/// notifications, everything else is denied. Connects to `view` and `context`.
void install_web_permissions(WebKitWebView* view, WebKitWebContext* context);

/// Shows a native message box for the page's alert() and confirm().
gboolean handle_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, GtkWindow* parent);

}  // namespace nerith::host
