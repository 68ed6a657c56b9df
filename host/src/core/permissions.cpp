/*
 * Decides what a window may call over the bridge and what a page may ask of the web engine. Calls
 * are looked up by window label and operation name, and shell:open must also pass a pattern on its
 * target. The shipped grants are filled in for a single window label, so another label starts with
 * nothing. Engine requests do not consult the table: the kind of request and the page's address
 * settle them.
 */
#include "permissions.hpp"

#include <initializer_list>

#include "navigation_guard.hpp"

namespace nerith::host {

// The first grant creates the window's set; granting the same name again changes nothing.
void permission_table::grant(std::string_view window, std::string_view operation) {
  m_grants[std::string(window)].emplace(operation);
}

// Names are compared whole and with case, without wildcards. An unknown window counts as not
// granted. The transparent std::less<> in the map lets a string_view be looked up without building
// a string.
bool permission_table::is_granted(std::string_view window, std::string_view operation) const {
  const auto it = m_grants.find(window);
  return it != m_grants.end() && it->second.find(operation) != it->second.end();
}

result<unit> permission_table::check(std::string_view window, std::string_view operation,
                                     const nlohmann::json& args) const {
  if (!is_granted(window, operation)) {
    return fail("operation not permitted: " + std::string(operation));
  }
  if (operation == "shell:open") {
    const auto path = args.is_object() ? args.find("path") : args.end();
    // The order matters: end() must not be dereferenced, and get_ref throws when the value is not
    // a string. A missing path, or one of another type, is thus refused like a bad target.
    if (path == args.end() || !path->is_string() ||
        !shell_open_target_allowed(path->get_ref<const std::string&>())) {
      return fail(std::string("operation not permitted: shell:open (target not allowed)"));
    }
  }
  return unit{};
}

bool shell_open_target_allowed(std::string_view target) {
  // Anchored at the start only, like the pattern it mirrors: the scheme and the first word
  // character matter, the rest is the address.
  static const std::regex pattern(R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)");
  return std::regex_search(target.begin(), target.end(), pattern);
}

permission_table default_permissions(std::string_view main_window) {
  permission_table t;
  const auto grant_all = [&](std::string_view facility,
                             std::initializer_list<std::string_view> ops) {
    for (const auto op : ops) {
      // "window" and "maximize" become "window:maximize"; an empty facility leaves the bare
      // command name, with no colon in front.
      t.grant(main_window,
              facility.empty() ? std::string(op) : std::string(facility) + ":" + std::string(op));
    }
  };
  // The application's own commands.
  grant_all("", {"discord_presence_connect", "discord_presence_set_activity",
                 "discord_presence_clear", "set_app_icon_variant", "set_spell_checking"});
  grant_all("updater", {"check", "download", "install", "download_and_install"});
  grant_all("process", {"restart", "exit"});
  grant_all("shell", {"open"});
  grant_all("opener", {"open_url", "reveal_item_in_dir"});
  grant_all("dialog", {"message", "ask", "confirm", "open", "save"});
  grant_all("fs", {"open", "write", "write_file", "mkdir", "read_dir", "read_file",
                   "read_text_file", "read_text_file_lines", "read_text_file_lines_next"});
  // Window: every state query plus the sizing calls the presets need. Minimise, close and
  // dragging stay with the title bar.
  grant_all("window", {"inner_size",
                       "outer_size",
                       "inner_position",
                       "outer_position",
                       "current_monitor",
                       "primary_monitor",
                       "available_monitors",
                       "scale_factor",
                       "is_maximized",
                       "is_minimized",
                       "is_fullscreen",
                       "is_focused",
                       "is_visible",
                       "is_decorated",
                       "is_resizable",
                       "is_maximizable",
                       "is_minimizable",
                       "is_closable",
                       "title",
                       "theme",
                       "maximize",
                       "unmaximize",
                       "set_fullscreen",
                       "set_size",
                       "center",
                       "set_icon"});
  // The bridge's own plumbing: events, application information and handle release.
  grant_all("event", {"listen", "unlisten"});
  grant_all("app", {"version", "name", "identifier"});
  grant_all("resources", {"close"});
  return t;
}

// Names the one kind that can be granted, so a value added to the enum later is denied until it is
// listed here.
bool web_permission_granted(web_permission kind, std::string_view page_uri) {
  return kind == web_permission::notifications && on_application_origin(page_uri);
}

}  // namespace nerith::host
