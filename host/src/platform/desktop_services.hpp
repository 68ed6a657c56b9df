#pragma once
// What the host needs from the desktop toolkit, in toolkit-free terms. One implementation per
// platform lives in its own folder; the operations offered to the page are written against this
// interface only, which also lets the tests drive them with a fake desktop.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/args.hpp"
#include "core/result.hpp"

namespace nerith::host {

struct size_px {
  int width = 0;
  int height = 0;
};

struct position_px {
  int x = 0;
  int y = 0;
};

/// A monitor as the page sees it: physical pixels and its scale.
struct monitor_info {
  std::string name;
  position_px position;
  size_px size;
  double scale_factor = 1;
};

enum class message_kind { info, warning, error };

/// The error http_get answers with for "204 No Content": a success without a body, which
/// callers such as the update check read as "nothing new".
inline constexpr std::string_view k_http_no_content = "the server answered 204 No Content";

/// What a message, ask or confirm box shows.
struct message_request {
  std::string title;
  std::string message;
  message_kind kind = message_kind::info;
  std::string ok_label;      // empty: the toolkit's default
  std::string cancel_label;  // ask/confirm only
};

/// What the save dialog offers.
struct save_request {
  std::string title;
  std::string default_path;  // a file name, or a full path whose folder opens first
  std::vector<file_filter> filters;
};

class desktop_services {
 public:
  virtual ~desktop_services() = default;

  // The main window. Sizes and positions are in logical pixels unless named physical.
  virtual bool is_maximized() = 0;
  virtual bool is_minimized() = 0;
  virtual bool is_fullscreen() = 0;
  virtual bool is_focused() = 0;
  virtual bool is_visible() = 0;
  virtual bool is_decorated() = 0;
  virtual bool is_resizable() = 0;
  virtual size_px inner_size_physical() = 0;
  virtual size_px outer_size_physical() = 0;
  virtual position_px inner_position_physical() = 0;
  virtual position_px outer_position_physical() = 0;
  virtual double scale_factor() = 0;
  virtual std::string title() = 0;
  virtual std::string theme() = 0;  // "light" or "dark"
  virtual std::optional<monitor_info> current_monitor() = 0;
  virtual std::optional<monitor_info> primary_monitor() = 0;
  virtual std::vector<monitor_info> monitors() = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual void set_fullscreen(bool on) = 0;
  virtual void set_inner_size(size_px logical) = 0;
  virtual void center() = 0;

  // Dialogs answer through the callback once the user has.
  virtual void show_message(const message_request& request, std::function<void()> done) = 0;
  /// Yes/No (`ask`) or OK/Cancel (`confirm`) box; true for the affirmative answer.
  virtual void show_question(const message_request& request, bool yes_no,
                             std::function<void(bool)> done) = 0;
  /// The chosen path, or nothing when cancelled.
  virtual void show_save_dialog(const save_request& request,
                                std::function<void(std::optional<std::string>)> done) = 0;

  /// Bytes received so far and the announced total (0 when the server does not say).
  using progress_fn = std::function<void(std::size_t received, std::size_t total)>;

  /// Fetches `url` (https only in practice) and answers with the body, refusing bodies over
  /// `max_bytes` and bodies shorter than the length the server announced; any status but 200
  /// is an error (204 is k_http_no_content); `progress` (may be empty) hears about each chunk.
  virtual void http_get(const std::string& url, std::size_t max_bytes, progress_fn progress,
                        std::function<void(result<std::string>)> done) = 0;

  /// Delivers an event to the page's listeners (`payload_json` is one JSON value).
  virtual void emit_event(const std::string& name, const std::string& payload_json) = 0;

  /// Where this executable lives on disk (an update replaces it); empty when unknown.
  virtual std::string executable_path() = 0;

  /// Hands `uri` to the system's default handler.
  virtual result<unit> open_with_system(const std::string& uri) = 0;
  /// Starts a new copy of this executable and leaves; returns only on failure.
  virtual result<unit> restart() = 0;
  /// Leaves the event loop; the process exits with `code`.
  virtual void exit(int code) = 0;

  /// Whether the caller is on the toolkit's main thread, the only one that may touch windows.
  virtual bool on_main_thread() = 0;
  /// Decodes an icon file (a macOS icon set, the format the icon variants ship in) and shows it
  /// as the application's icon: the window's and the taskbar's. A failure keeps the current icon.
  virtual result<unit> set_app_icon(std::string_view icon_bytes) = 0;

  /// Spell checking of the page's text fields: on with `dictionaries` (names such as "en_US"),
  /// or off. Answers with the dictionaries actually loaded. A desktop without a spelling
  /// engine keeps this default and says so.
  virtual result<std::vector<std::string>> set_spell_checking(
      bool /*enabled*/, const std::vector<std::string>& /*dictionaries*/) {
    return fail(std::string("spell checking is not available on this desktop"));
  }

  /// Runs `task` on the main thread at its next turn. Callable from any thread: work done in
  /// the background hands its answer to the page this way.
  virtual void run_on_main_thread(std::function<void()> task) = 0;
};

}  // namespace nerith::host
