#pragma once
// Which operations a window may call. Anything not granted here is refused before a handler
// ever sees the call.
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "result.hpp"

namespace nerith::host {

/// Grants per window label, plus per-operation argument rules (the shell's target pattern).
class permission_table {
 public:
  /// Grants `operation` (e.g. "window:maximize" or an own command name) to `window`.
  void grant(std::string_view window, std::string_view operation);

  /// Ok when `window` may call `operation` with `args`; otherwise the refusal text, naming the
  /// operation ("operation not permitted: window:minimize").
  result<unit> check(std::string_view window, std::string_view operation,
                     const nlohmann::json& args) const;

  bool is_granted(std::string_view window, std::string_view operation) const;

 private:
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> m_grants;
};

/// Targets the shell's `open` accepts: mail, phone and web addresses only.
bool shell_open_target_allowed(std::string_view target);

/// The table the application ships with: exactly what the main window's interface uses.
permission_table default_permissions(std::string_view main_window);

/// What a page in the web view may ask the engine for, beside the bridge's operations.
enum class web_permission {
  notifications,
  geolocation,
  camera_or_microphone,
  screen_capture,
  clipboard,
  pointer_lock,
  device_info,
  storage_access,
  media_key_system,
  media_plugins,
  unknown,
};

/// Whether a request for `kind` made while the web view shows `page_uri` is granted. Only our
/// own interface gets anything, and of that only desktop notifications (the timer's end of an
/// interval): the app records nothing and needs no devices, so every other request is denied.
bool web_permission_granted(web_permission kind, std::string_view page_uri);

}  // namespace nerith::host
