/*
 * Drives the facility commands end to end: JSON arguments go through a command table, and a fake
 * desktop takes the place of the platform. The fixture makes a temporary folder with `files`
 * inside the allowed scope and `elsewhere` outside it, then registers the facilities against its
 * own config, desktop and scope. A test sets answers on the fake, sends a command through `call`,
 * and checks both the reply and what the fake recorded. Tests also change the config after
 * registration and expect the next command to see the change, so handlers have to read the
 * fixture's members at call time.
 */
#include "stock_facilities.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/desktop_services.hpp"
#include "update_check.hpp"
#include "update_test_signer.hpp"

namespace nerith::host {
namespace {
namespace fs = std::filesystem;

/// A desktop that records what it was asked and answers dialogs as the test says.
class fake_desktop final : public desktop_services {
 public:
  bool maximized = false;
  bool fullscreen = false;
  // Stays empty until `set_inner_size` runs, which lets a test prove that rejected arguments never
  // got as far as the window.
  std::optional<size_px> size;
  std::vector<std::string> opened;
  // One ordered log for window actions and questions; sizes, opened links and exit codes have
  // fields of their own.
  std::vector<std::string> calls;
  // Empty means the user cancelled the save dialog.
  std::optional<std::string> save_choice;
  save_request last_save;
  // Starts as a failure, so a test that forgets to set an answer sees "offline" instead of an
  // accidental success.
  result<std::string> http_answer = fail(std::string("offline"));
  // Holds only the latest address asked for; empty means no request was made.
  std::string http_url;
  std::map<std::string, std::string> http_files;  // answers by address, before http_answer
  std::string executable;
  std::optional<int> exit_code;

  // Runs the task before returning. `call` depends on this kind of immediate completion, because
  // it looks for the answer as soon as dispatch returns.
  void run_on_main_thread(std::function<void()> task) override { task(); }
  bool on_main_thread() override { return true; }
  result<unit> set_app_icon(std::string_view) override { return unit{}; }
  bool is_maximized() override { return maximized; }
  bool is_minimized() override { return false; }
  bool is_fullscreen() override { return fullscreen; }
  bool is_focused() override { return true; }
  bool is_visible() override { return true; }
  bool is_decorated() override { return true; }
  bool is_resizable() override { return true; }
  // The geometry is consistent: the outer height of 1240 is the inner 1200 plus 40, and the inner
  // position starts 40 down. With a scale factor of 2, a command that converted to logical pixels
  // would answer 800 by 600 and be noticed.
  size_px inner_size_physical() override { return {1600, 1200}; }
  size_px outer_size_physical() override { return {1600, 1240}; }
  position_px inner_position_physical() override { return {0, 40}; }
  position_px outer_position_physical() override { return {0, 0}; }
  double scale_factor() override { return 2; }
  std::string title() override { return "Nerith Studio"; }
  std::string theme() override { return "light"; }
  std::optional<monitor_info> current_monitor() override {
    return monitor_info{"M", {0, 0}, {2560, 1600}, 2};
  }
  std::optional<monitor_info> primary_monitor() override { return current_monitor(); }
  std::vector<monitor_info> monitors() override { return {*current_monitor()}; }
  void maximize() override {
    calls.push_back("maximize");
    maximized = true;
  }
  void unmaximize() override {
    calls.push_back("unmaximize");
    maximized = false;
  }
  void set_fullscreen(bool on) override {
    calls.push_back(on ? "fullscreen" : "leave_fullscreen");
    fullscreen = on;
  }
  void set_inner_size(size_px s) override { size = s; }
  void center() override { calls.push_back("center"); }
  void show_message(const message_request&, std::function<void()> done) override { done(); }
  // The answer equals `yes_no`, so a yes/no question gets true and the other kind gets false. One
  // reply therefore shows which variant the command asked for.
  void show_question(const message_request& r, bool yes_no,
                     std::function<void(bool)> done) override {
    calls.push_back((yes_no ? "ask:" : "confirm:") + r.message);
    done(yes_no);
  }
  // The request is copied before the answer is given, so a test can inspect the suggested name and
  // filters afterwards.
  void show_save_dialog(const save_request& r,
                        std::function<void(std::optional<std::string>)> done) override {
    last_save = r;
    done(save_choice);
  }
  std::vector<std::pair<std::string, json>> events;
  // Parsing the payload lets tests compare values without depending on key order or spacing.
  void emit_event(const std::string& name, const std::string& payload) override {
    events.emplace_back(name, json::parse(payload));
  }
  // An address listed in `http_files` wins and reports progress; anything else gets `http_answer`
  // with no progress. For a 5-byte body the reports are 2 of 5, then 5 of 5, so the last one is
  // complete even when the half rounds down. `done` runs before this returns.
  void http_get(const std::string& url, std::size_t, progress_fn progress,
                std::function<void(result<std::string>)> done) override {
    http_url = url;
    const auto it = http_files.find(url);
    // Delivered in two halves, the way a network hands it over.
    if (it != http_files.end() && progress) {
      progress(it->second.size() / 2, it->second.size());
      progress(it->second.size(), it->second.size());
    }
    done(it != http_files.end() ? result<std::string>(it->second) : http_answer);
  }
  std::string executable_path() override { return executable; }
  result<unit> open_with_system(const std::string& uri) override {
    opened.push_back(uri);
    return unit{};
  }
  // A fixed failure, so the test can see how the command wraps the reason it is given.
  result<unit> restart() override { return fail(std::string("no")); }
  // Only records the code; really exiting would end the test run.
  void exit(int code) override { exit_code = code; }
};

class stock_facilities_test : public testing::Test {
 protected:
  stock_facilities_test()
      : m_config(build_app_config()), m_permissions(default_permissions("main")), m_files(scope()) {
    rebuild();
  }
  ~stock_facilities_test() override { fs::remove_all(m_dir); }

  // Besides building the scope, this creates the folders and sets `m_dir`, so it should run once
  // per fixture: a second call would forget the first folder and leave it behind. `mkdtemp` fills
  // in the X characters in place, which is why the template is a writable array.
  file_scope scope() {
    char tmpl[] = "/tmp/nerith-facilities-XXXXXX";
    m_dir = mkdtemp(tmpl);
    fs::create_directories(m_dir / "files");
    fs::create_directories(m_dir / "elsewhere");
    return file_scope({m_dir / "files"});
  }

  // Starts from an empty table, so calling it again does not register a command twice. `ctx` ends
  // with this function, while the members it is built from live as long as the fixture.
  void rebuild() {
    m_table = command_table();
    const facility_context ctx{m_config, m_desktop, m_files};
    register_updater(m_table, ctx);
    register_process(m_table, ctx);
    register_shell(m_table, ctx);
    register_link_opener(m_table, ctx);
    register_dialog(m_table, ctx);
    register_file_system(m_table, ctx);
    register_window(m_table, ctx);
    register_app_info(m_table, ctx);
  }

  // Sends one command as the window "main" and returns its answer. The callback writes to a local
  // variable, so it has to run before `dispatch` returns. If it does not, the test is marked
  // failed and gets a "no answer" error, which avoids reading an empty optional.
  call_result call(std::string_view name, const json& args) {
    std::optional<call_result> got;
    m_table.dispatch(m_permissions, "main", name, args.dump(),
                     [&](call_result r) { got.emplace(std::move(r)); });
    EXPECT_TRUE(got.has_value()) << name << " never answered";
    return got ? std::move(*got) : call_result(fail(std::string("no answer")));
  }

  // Binary mode keeps the bytes as they are on disk. A file that cannot be opened reads as an
  // empty string.
  std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Has to be declared before `m_files`: members are built in declaration order, and the
  // initializer of `m_files` calls `scope()`, which assigns this path.
  fs::path m_dir;
  app_config m_config;
  permission_table m_permissions;
  fake_desktop m_desktop;
  file_scope m_files;
  // Declared last and so destroyed first, before the config, desktop and scope its commands were
  // registered with.
  command_table m_table;
};

// The same write is tried before and after the save dialog. It is refused first because
// `elsewhere` is outside the scope, and it succeeds once the user has picked that exact path.
TEST_F(stock_facilities_test, save_then_write_reaches_only_the_picked_file) {
  const auto target = (m_dir / "elsewhere" / "Book.docx").string();
  const auto before =
      call("fs:write_file", {{"path", target}, {"contents", {{"base64", "UEsDBA=="}}}});
  ASSERT_FALSE(before.ok());
  EXPECT_EQ(before.error(), "path outside the allowed folders: " + target);

  m_desktop.save_choice = target;
  const auto chosen = call(
      "dialog:save", {{"defaultPath", "Book.docx"},
                      {"filters", {{{"name", "Word"}, {"extensions", json::array({"docx"})}}}}});
  ASSERT_TRUE(chosen.ok()) << chosen.error();
  EXPECT_EQ(chosen.value(), target);
  EXPECT_EQ(m_desktop.last_save.default_path, "Book.docx");
  ASSERT_EQ(m_desktop.last_save.filters.size(), 1u);
  EXPECT_EQ(m_desktop.last_save.filters[0].extensions[0], "docx");

  const auto written =
      call("fs:write_file", {{"path", target}, {"contents", {{"base64", "UEsDBA=="}}}});
  ASSERT_TRUE(written.ok()) << written.error();
  EXPECT_EQ(read(target), std::string("PK\x03\x04", 4));

  // The grant covers the picked file, not its folder. Checking that the sibling does not exist
  // also rules out a refused write that had already created an empty file.
  const auto sibling = (m_dir / "elsewhere" / "Other.docx").string();
  EXPECT_FALSE(call("fs:write_file", {{"path", sibling}, {"contents", json::array()}}).ok());
  EXPECT_FALSE(fs::exists(sibling));
}

// Cancelling is a successful call whose value is null, so a caller can tell it from a dialog that
// failed.
TEST_F(stock_facilities_test, a_cancelled_save_answers_null_and_grants_nothing) {
  m_desktop.save_choice.reset();
  const auto r = call("dialog:save", {{"defaultPath", "Stats.csv"}});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.value().is_null());
}

TEST_F(stock_facilities_test, writing_replaces_the_whole_file_and_leaves_no_temporaries) {
  const auto path = m_dir / "files" / "stats.csv";
  // The temporary stream closes at the end of the statement, so the old text is on disk before the
  // command runs. It is longer than the new text on purpose: overwriting without truncating would
  // leave its tail behind.
  std::ofstream(path) << "old content that is longer than the new one";
  ASSERT_TRUE(
      call("fs:write_file", {{"path", path.string()}, {"contents", json::array({110, 101, 119})}})
          .ok());
  EXPECT_EQ(read(path), "new");
  // A single entry means that no helper file was left beside the target.
  std::size_t entries = 0;
  for (const auto& e : fs::directory_iterator(m_dir / "files")) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

// The contents are refused as base64, and the old text has to survive. A command that opened the
// file for writing before decoding would have emptied it.
TEST_F(stock_facilities_test, a_failed_write_keeps_the_old_file) {
  const auto path = m_dir / "files" / "keep.txt";
  std::ofstream(path) << "precious";
  const auto r =
      call("fs:write_file", {{"path", path.string()}, {"contents", {{"base64", "***"}}}});
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "argument 'contents' must be valid base64");
  EXPECT_EQ(read(path), "precious");
}

TEST_F(stock_facilities_test, files_inside_the_app_folder_round_trip) {
  const auto dir = (m_dir / "files" / "exports").string();
  ASSERT_TRUE(call("fs:mkdir", {{"path", dir}, {"recursive", true}}).ok());
  const auto file = dir + "/notes.txt";
  ASSERT_TRUE(call("fs:write_file", {{"path", file}, {"contents", {{"base64", "w7FhbmRh"}}}}).ok());
  // The word has five letters, but "ñ" takes two bytes in UTF-8, so the byte read on the next line
  // expects 6.
  EXPECT_EQ(call("fs:read_text_file", {{"path", file}}).value(), "ñanda");
  EXPECT_EQ(call("fs:read_file", {{"path", file}}).value().size(), 6u);
  const auto listing = call("fs:read_dir", {{"path", dir}});
  ASSERT_TRUE(listing.ok());
  ASSERT_EQ(listing.value().size(), 1u);
  EXPECT_EQ(listing.value()[0]["name"], "notes.txt");
  EXPECT_EQ(listing.value()[0]["isFile"], true);
  // Reading is limited to the scope as well, not just writing.
  EXPECT_FALSE(call("fs:read_text_file", {{"path", "/etc/hostname"}}).ok());
}

TEST_F(stock_facilities_test, window_arguments_are_checked_by_name) {
  // Covers a wrong type, a missing field and a value out of range. Each message has to name the
  // argument at fault.
  const std::pair<json, std::string> bad[] = {
      {{{"width", "1280"}, {"height", 720}}, "argument 'width' must be a number"},
      {{{"width", 1280}}, "missing argument 'height'"},
      {{{"width", 1280}, {"height", -5}}, "argument 'height' must be between 1 and 16384"},
  };
  for (const auto& [args, error] : bad) {
    const auto r = call("window:set_size", args);
    ASSERT_FALSE(r.ok()) << args.dump();
    EXPECT_EQ(r.error(), error);
  }
  // Checked before the valid call, so it shows that none of the bad ones changed the window.
  EXPECT_FALSE(m_desktop.size.has_value());
  ASSERT_TRUE(call("window:set_size", {{"width", 1280}, {"height", 720}}).ok());
  EXPECT_EQ(m_desktop.size->width, 1280);
  // A number does not count as a boolean, not even 1.
  EXPECT_EQ(call("window:set_fullscreen", {{"fullscreen", 1}}).error(),
            "argument 'fullscreen' must be true or false");
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(call("window:inner_size", json::object()).value(),
            (json{{"width", 1600}, {"height", 1200}}));
  EXPECT_EQ(call("window:scale_factor", json::object()).value(), 2.0);
}

TEST_F(stock_facilities_test, links_go_to_the_system_only_for_allowed_schemes) {
  ASSERT_TRUE(call("opener:open_url", {{"url", "https://nerith.example"}}).ok());
  ASSERT_TRUE(call("opener:open_url", {{"url", "tel:5551234"}}).ok());
  ASSERT_TRUE(call("shell:open", {{"path", "mailto:ana@nerith.example"}}).ok());
  EXPECT_FALSE(call("opener:open_url", {{"url", "file:///etc/passwd"}}).ok());
  EXPECT_FALSE(call("opener:open_url", {{"url", "nerith://localhost/"}}).ok());
  EXPECT_FALSE(call("shell:open", {{"path", "ftp://x.example/y"}}).ok());
  // Comparing the whole list also proves that the three refused addresses never reached the
  // system.
  EXPECT_EQ(m_desktop.opened, (std::vector<std::string>{"https://nerith.example", "tel:5551234",
                                                        "mailto:ana@nerith.example"}));
}

TEST_F(stock_facilities_test, questions_answer_with_the_users_choice) {
  EXPECT_EQ(call("dialog:ask", {{"message", "Delete?"}}).value(), true);
  EXPECT_EQ(call("dialog:confirm", {{"message", "Sure?"}}).value(), false);
  EXPECT_EQ(call("dialog:message", {{"message", "Hi"}, {"kind", "shout"}}).error(),
            "argument 'kind' must be \"info\", \"warning\" or \"error\"");
  EXPECT_EQ(m_desktop.calls, (std::vector<std::string>{"ask:Delete?", "confirm:Sure?"}));
}

// The empty `http_url` shows that the check stops before making a request.
TEST_F(stock_facilities_test, the_update_check_says_when_it_is_not_configured) {
  m_config.update_endpoint.clear();
  const auto r = call("updater:check", json::object());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "update endpoint not configured");
  EXPECT_TRUE(m_desktop.http_url.empty());
}

TEST_F(stock_facilities_test, the_update_check_reads_the_manifest) {
  m_config.update_endpoint = "https://updates.example/latest.json";
  // This key need not be usable: the check is expected to succeed without verifying a signature,
  // which matters only when a package is installed.
  m_config.update_public_key = "a2V5";
  // The platform key is inserted at run time, so the manifest has a package for whichever platform
  // the test is built on.
  m_desktop.http_answer =
      std::string(R"({"version":"0.3.11","notes":"Mejoras","pub_date":"2026-12-01",
      "platforms":{")" +
                  std::string(update_platform_key()) +
                  R"(":{"url":"https://u.example/p","signature":"c2ln"}}})");
  const auto r = call("updater:check", json::object());
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(m_desktop.http_url, "https://updates.example/latest.json");
  EXPECT_EQ(r.value()["version"], "0.3.11");
  // The running version is written out here, and the manifests are chosen around it. Raising it
  // means raising them too, since 0.3.11 is offered only while it is newer.
  EXPECT_EQ(r.value()["currentVersion"], "0.3.10");
  EXPECT_EQ(r.value()["body"], "Mejoras");
  // Started from a build folder, this copy has no installation to replace files in.
  EXPECT_EQ(r.value()["installable"], false);

  // An equal version answers null even though `platforms` is empty, because the version is
  // compared before packages are looked up.
  m_desktop.http_answer = std::string(R"({"version":"0.3.10","platforms":{}})");
  EXPECT_TRUE(call("updater:check", json::object()).value().is_null());

  // "No content" is the one transport failure here that means there is no update; the refused
  // connection below stays an error.
  m_desktop.http_answer = fail(std::string(k_http_no_content));
  const auto none = call("updater:check", json::object());
  ASSERT_TRUE(none.ok()) << none.error();
  EXPECT_TRUE(none.value().is_null());

  m_desktop.http_answer = std::string("<html>502</html>");
  EXPECT_EQ(call("updater:check", json::object()).error(),
            "failed to deserialize update response: not valid JSON");

  m_desktop.http_answer = fail(std::string("connection refused"));
  EXPECT_EQ(call("updater:check", json::object()).error(),
            "update check failed: connection refused");
}

// Walks an update through a forged offer and then a genuine one against a pretend installation,
// checking the files on disk after each.
TEST_F(stock_facilities_test, an_update_installs_only_when_its_signature_holds) {
  signer release;
  signer stranger;
  m_config.update_endpoint = "https://updates.example/latest.json";
  m_config.update_public_key = release.public_key_file();
  // An installed copy: <prefix>/bin/nerith-studio with its cloud beside it.
  fs::create_directories(m_dir / "app" / "bin");
  m_desktop.executable = (m_dir / "app" / "bin" / "nerith-studio").string();
  std::ofstream(m_desktop.executable) << "running build";

  // Package paths are relative to the install prefix, so "bin/nerith-studio" lands in app/bin. The
  // lib folder does not exist yet, so installing has to create it.
  const std::string package = make_update_package(
      {{"bin/nerith-studio", "next build"}, {"lib/nerith-studio/nerith-cloud", "next cloud"}});
  const auto manifest = [&](const std::string& signature) {
    return json{{"version", "0.3.11"},
                {"platforms",
                 {{std::string(update_platform_key()),
                   {{"url", "https://updates.example/pkg.tar.gz"}, {"signature", signature}}}}}}
        .dump();
  };
  // The package is served by address, while the manifest comes from `http_answer`, since the
  // endpoint is not listed here. Both requests can then be answered without resetting the fake in
  // between.
  m_desktop.http_files["https://updates.example/pkg.tar.gz"] = package;

  // Signed by someone else: nothing changes on disk.
  m_desktop.http_answer = manifest(stranger.sign(package, false));
  const auto forged = call("updater:check", json::object());
  ASSERT_TRUE(forged.ok()) << forged.error();
  const auto forged_rid = forged.value()["rid"].get<std::int64_t>();
  EXPECT_EQ(call("updater:download_and_install", {{"rid", forged_rid}}).error(),
            "update was signed with another key");
  EXPECT_EQ(read(m_desktop.executable), "running build");
  // Closing a handle forgets its update, so the next use reports it as unknown.
  EXPECT_TRUE(call("resources:close", {{"rid", forged_rid}}).ok());
  EXPECT_EQ(call("updater:download_and_install", {{"rid", forged_rid}}).error(),
            "unknown update handle " + std::to_string(forged_rid));

  m_desktop.http_answer = manifest(release.sign(package, true));
  const auto offer = call("updater:check", json::object());
  ASSERT_TRUE(offer.ok()) << offer.error();
  const auto rid = offer.value()["rid"].get<std::int64_t>();
  // A closed handle's number is not given out again, so a stale one cannot point at a newer offer.
  EXPECT_NE(rid, forged_rid);
  EXPECT_EQ(offer.value()["installable"], true);
  // Installing needs an earlier download under the same handle; `download_and_install` does both
  // in one command.
  EXPECT_EQ(call("updater:install", {{"rid", rid}}).error(),
            "update " + std::to_string(rid) + " is not downloaded");
  ASSERT_TRUE(call("updater:download", {{"rid", rid}}).ok());
  const auto installed = call("updater:install", {{"rid", rid}});
  ASSERT_TRUE(installed.ok()) << installed.error();
  EXPECT_EQ(read(m_desktop.executable), "next build");
  EXPECT_EQ(read(m_dir / "app" / "lib" / "nerith-studio" / "nerith-cloud"), "next cloud");
  ASSERT_FALSE(m_desktop.events.empty());
  const auto& [name, last] = m_desktop.events.back();
  EXPECT_EQ(name, "update-progress");
  // The final event comes from the fake's second progress report, where the downloaded size equals
  // the total.
  EXPECT_EQ(last, (json{{"rid", rid}, {"downloaded", package.size()}, {"total", package.size()}}));
  EXPECT_EQ(call("resources:close", {{"rid", 999}}).error(), "unknown resource 999");
}

TEST_F(stock_facilities_test, exit_and_restart_report_through_the_desktop) {
  ASSERT_TRUE(call("process:exit", {{"code", 3}}).ok());
  EXPECT_EQ(m_desktop.exit_code, 3);
  EXPECT_EQ(call("process:restart", json::object()).error(), "restart failed: no");
}

}  // namespace
}  // namespace nerith::host
