/*
 * Pins the shipped permission table and the two rules beside it, the shell's target pattern and
 * the web engine's requests. Rows of input and expected outcome are fed to parameterised tests, so
 * each row passes or fails by itself. Refusals are compared by their full text, since that is what
 * tells a missing grant from a rejected target. Adding or withdrawing a grant in the shipped table
 * calls for a matching row here.
 */
#include "permissions.hpp"

#include <gtest/gtest.h>

namespace nerith::host {
namespace {

struct permission_case {
  const char* window;
  const char* operation;
  // Kept as JSON rather than as a path string, so a row can also carry a wrong type or no path at
  // all.
  nlohmann::json args;
  bool granted;
  // Ignored for granted rows, which leave it empty.
  const char* error;  // expected refusal text when not granted
};

class permission_table_test : public testing::TestWithParam<permission_case> {};

// Builds the table afresh for each row, so no row can depend on grants left by another.
TEST_P(permission_table_test, grants_exactly_the_table) {
  const auto& c = GetParam();
  const auto table = default_permissions("main");
  const auto r = table.check(c.window, c.operation, c.args);
  EXPECT_EQ(r.ok(), c.granted) << c.operation;
  // EXPECT_EQ does not end the test, and error() throws on a result that holds a value. Testing
  // r.ok() again keeps a wrongly granted row an ordinary failure.
  if (!c.granted && !r.ok()) {
    EXPECT_EQ(r.error(), c.error);
  }
}

using nlohmann::json;
INSTANTIATE_TEST_SUITE_P(
    cases, permission_table_test,
    testing::Values(
        permission_case{"main", "discord_presence_set_activity", json::object(), true, ""},
        permission_case{"main", "set_app_icon_variant", json::object(), true, ""},
        permission_case{"main", "set_spell_checking", json::object(), true, ""},
        permission_case{"main", "updater:download_and_install", json::object(), true, ""},
        permission_case{"main", "window:set_size", json::object(), true, ""},
        permission_case{"main", "window:is_maximized", json::object(), true, ""},
        permission_case{"main", "fs:write_file", json::object(), true, ""},
        permission_case{"main", "dialog:save", json::object(), true, ""},
        // What stays with the title bar, or was never offered.
        permission_case{"main", "window:minimize", json::object(), false,
                        "operation not permitted: window:minimize"},
        permission_case{"main", "window:close", json::object(), false,
                        "operation not permitted: window:close"},
        permission_case{"main", "window:start_dragging", json::object(), false,
                        "operation not permitted: window:start_dragging"},
        permission_case{"main", "fs:remove", json::object(), false,
                        "operation not permitted: fs:remove"},
        permission_case{"main", "shell:execute", json::object(), false,
                        "operation not permitted: shell:execute"},
        permission_case{"main", "", json::object(), false, "operation not permitted: "},
        // Grants belong to the window label, not to any window.
        permission_case{"other", "window:maximize", json::object(), false,
                        "operation not permitted: window:maximize"},
        // The shell's target pattern.
        permission_case{"main", "shell:open", {{"path", "https://nerith.example/u/ana"}}, true, ""},
        permission_case{"main", "shell:open", {{"path", "http://x.example"}}, true, ""},
        permission_case{"main", "shell:open", {{"path", "mailto:ana@nerith.example"}}, true, ""},
        permission_case{"main", "shell:open", {{"path", "tel:123456"}}, true, ""},
        permission_case{"main",
                        "shell:open",
                        {{"path", "file:///etc/passwd"}},
                        false,
                        "operation not permitted: shell:open (target not allowed)"},
        permission_case{"main",
                        "shell:open",
                        {{"path", "javascript:alert(1)"}},
                        false,
                        "operation not permitted: shell:open (target not allowed)"},
        permission_case{"main",
                        "shell:open",
                        {{"path", "/usr/bin/xterm"}},
                        false,
                        "operation not permitted: shell:open (target not allowed)"},
        permission_case{"main",
                        "shell:open",
                        {{"path", "https://"}},
                        false,
                        "operation not permitted: shell:open (target not allowed)"},
        permission_case{"main",
                        "shell:open",
                        {{"path", "https:///x"}},
                        false,
                        "operation not permitted: shell:open (target not allowed)"},
        permission_case{"main",
                        "shell:open",
                        {{"path", " https://x.example"}},
                        false,
                        "operation not permitted: shell:open (target not allowed)"},
        permission_case{"main",
                        "shell:open",
                        {{"path", 42}},
                        false,
                        "operation not permitted: shell:open (target not allowed)"},
        permission_case{"main", "shell:open", json::object(), false,
                        "operation not permitted: shell:open (target not allowed)"}));

// Fixes the shortest target that passes, where the two parts of the pattern compete for the same
// characters.
TEST(shell_open_target, needs_more_than_the_first_word_character) {
  // "\w+" then ".+": a single character after the scheme is not an address.
  EXPECT_FALSE(shell_open_target_allowed("mailto:a"));
  // `\w+` first takes "ab", then gives back "b" so that `.+` has something to match. With "a"
  // alone there is nothing to give back, and "tel:" lacks even the first word character.
  EXPECT_TRUE(shell_open_target_allowed("mailto:ab"));
  EXPECT_FALSE(shell_open_target_allowed("tel:"));
}

// One request: its kind, the address shown while it is made, and whether it should be granted.
struct web_permission_case {
  web_permission kind;
  const char* page;
  bool granted;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it a failing row would be printed as raw bytes. The kind appears as its number in
// the enum, for example 0 for notifications, because an enum class has no stream output of its
// own.
void PrintTo(const web_permission_case& c, std::ostream* os) {
  *os << "kind " << static_cast<int>(c.kind) << " on \"" << c.page << '"';
}

class web_permission_test : public testing::TestWithParam<web_permission_case> {};

// Both conditions have to hold, so the rows vary one at a time: first the kind on our own page,
// then the page for notifications.
TEST_P(web_permission_test, only_our_page_and_only_notifications) {
  const auto& c = GetParam();
  EXPECT_EQ(web_permission_granted(c.kind, c.page), c.granted)
      << static_cast<int>(c.kind) << " on " << c.page;
}

// Carries a path on purpose: a page deep inside the application must count as ours, just as the
// bare origin does in the second row.
constexpr const char* k_ours = "nerith://localhost/project/42";

INSTANTIATE_TEST_SUITE_P(
    cases, web_permission_test,
    testing::Values(
        web_permission_case{web_permission::notifications, k_ours, true},
        web_permission_case{web_permission::notifications, "nerith://localhost", true},
        // Everything else our page might be asked for, denied all the same.
        web_permission_case{web_permission::geolocation, k_ours, false},
        web_permission_case{web_permission::camera_or_microphone, k_ours, false},
        web_permission_case{web_permission::screen_capture, k_ours, false},
        web_permission_case{web_permission::clipboard, k_ours, false},
        web_permission_case{web_permission::pointer_lock, k_ours, false},
        web_permission_case{web_permission::device_info, k_ours, false},
        web_permission_case{web_permission::storage_access, k_ours, false},
        web_permission_case{web_permission::media_key_system, k_ours, false},
        web_permission_case{web_permission::media_plugins, k_ours, false},
        web_permission_case{web_permission::unknown, k_ours, false},
        // Pages that are not the application: the host's own status screens, other sites,
        // and addresses that only look like ours.
        web_permission_case{web_permission::notifications, "about:blank", false},
        web_permission_case{web_permission::notifications, "", false},
        web_permission_case{web_permission::notifications, "https://nerith.example/", false},
        web_permission_case{web_permission::notifications, "nerith://localhost.example/", false},
        web_permission_case{web_permission::notifications, "nerith://localhostx/", false},
        web_permission_case{web_permission::notifications, "http://localhost/", false}));

}  // namespace
}  // namespace nerith::host
