/*
 * Checks the icon code from the pure name mapping up to the registered command. The lower tests
 * call the functions directly on files in a temporary folder. The fixture goes through
 * command_table's dispatch with fake toolkit callbacks, whose behaviour the tests switch through
 * member flags, and compares the bytes that reached show_icon.
 */
#include "app_icon.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "permissions.hpp"

namespace nerith::host {
namespace {

namespace fs = std::filesystem;

// A fresh folder for each test, removed with its contents when the object goes out of scope,
// including after a failed ASSERT returns early.
struct temp_dir {
  fs::path path;
  temp_dir() {
    // mkdtemp overwrites the XXXXXX in place, so it needs a writable string that it can edit and
    // not a literal.
    std::string tmpl = (fs::temp_directory_path() / "nerith-icon-XXXXXX").string();
    path = ::mkdtemp(tmpl.data());
  }
  ~temp_dir() { fs::remove_all(path); }
};

void write_file(const fs::path& p, std::string_view bytes) {
  fs::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the caller reads it back.
  std::ofstream(p, std::ios::binary) << bytes;
}

// The rows cover case, outer whitespace, unknown names and path tricks. The explicit length 8
// keeps the embedded NUL in the "carbon" row; without it the string would end at the NUL and match
// a real variant.
TEST(app_icon, variant_names_pick_their_file_and_everything_else_the_default) {
  const std::string fallback = "icons/icon.icns";
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {"carbon", "icons/variants/carbon/icon.icns"},
      {"  CARBON \n", "icons/variants/carbon/icon.icns"},
      {"Invertido", "icons/variants/invertido/icon.icns"},
      // "normal" has its own file; only the absence of a choice is the bundle's default.
      {"normal", "icons/variants/normal/icon.icns"},
      {"marble", fallback},
      {"", fallback},
      {std::nullopt, fallback},
      {"../../../etc/passwd", fallback},
      {"carbon/../../secret", fallback},
      {std::string("carbon\0x", 8), fallback},
      {"car bon", fallback},
  };
  for (const auto& [variant, expected] : cases) {
    EXPECT_EQ(icon_relative_path(variant), expected) << variant.value_or("(null)");
  }
}

TEST(app_icon, reading_names_what_is_missing) {
  temp_dir dir;
  write_file(dir.path / "icons/icon.icns", "ICNS-default");
  fs::create_directories(dir.path / "icons/variants/carbon/icon.icns");  // a folder, not a file

  auto ok = read_icon_file(dir.path, "icons/icon.icns");
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_EQ(ok.value(), "ICNS-default");

  // Three causes share one message: no resource folder at all, a file that does not exist, and a
  // folder standing where the file should be.
  for (const auto& [where, relative] :
       {std::pair{std::optional<fs::path>{}, "icons/icon.icns"},
        std::pair{std::optional<fs::path>{dir.path}, "icons/variants/marmol/icon.icns"},
        std::pair{std::optional<fs::path>{dir.path}, "icons/variants/carbon/icon.icns"}}) {
    auto missing = read_icon_file(where, relative);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "icon not found: " + std::string(relative));
  }
}

TEST(app_icon, an_installed_copy_uses_its_own_share_folder_before_the_build_tree) {
  temp_dir dir;
  const fs::path prefix = dir.path / "usr";
  const fs::path build = dir.path / "assets";
  fs::create_directories(build / "icons");
  // The share folder does not exist yet, so the build tree wins even for a copy in bin; creating
  // it below flips the answer for the same executable path.
  EXPECT_EQ(find_resource_dir(prefix / "bin/nerith-studio", build), build);
  fs::create_directories(prefix / "share/nerith-studio/icons");
  EXPECT_EQ(find_resource_dir(prefix / "bin/nerith-studio", build), prefix / "share/nerith-studio");
  // A copy outside a bin folder is never taken for an installed one.
  EXPECT_EQ(find_resource_dir(prefix / "share/nerith-studio", build), build);
  EXPECT_EQ(find_resource_dir(dir.path / "elsewhere/nerith-studio", dir.path / "none"),
            std::nullopt);
}

// Registers the command once with callbacks that read m_main_thread and m_decodes at the time of
// the call, so a test may flip them afterwards. No marmol icon is written, which the failure test
// relies on.
class icon_command_test : public testing::Test {
 protected:
  icon_command_test() : m_permissions(default_permissions("main")) {
    write_file(m_dir.path / "icons/icon.icns", "default-bytes");
    write_file(m_dir.path / "icons/variants/carbon/icon.icns", "carbon-bytes");
    write_file(m_dir.path / "icons/variants/normal/icon.icns", "normal-bytes");
    register_app_icon_command(m_table, {m_dir.path, [this] { return m_main_thread; },
                                        [this](std::string_view bytes) -> result<unit> {
                                          if (!m_decodes) return fail(std::string("bad image"));
                                          // Set only when decoding succeeds, so m_shown holds the
                                          // last icon that was accepted.
                                          m_shown = std::string(bytes);
                                          return unit{};
                                        }});
  }

  // Expects the answer to arrive before dispatch returns, since it is read straight afterwards.
  // EXPECT_TRUE does not stop the test, so a missing answer is replaced by a failure the caller
  // can still inspect.
  call_result call(std::string_view args) {
    std::optional<call_result> answer;
    m_table.dispatch(m_permissions, "main", "set_app_icon_variant", args,
                     [&answer](call_result r) { answer.emplace(std::move(r)); });
    EXPECT_TRUE(answer.has_value());
    return answer.value_or(call_result(fail(std::string("no answer"))));
  }

  temp_dir m_dir;
  permission_table m_permissions;
  command_table m_table;
  bool m_main_thread = true;
  bool m_decodes = true;
  std::string m_shown;
};

TEST_F(icon_command_test, shows_the_chosen_variant_or_the_default) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"variant":" Carbon "})", "carbon-bytes"},
      {R"({"variant":"normal"})", "normal-bytes"},
      {R"({"variant":"../icons/variants/carbon"})", "default-bytes"},
      {R"({"variant":null})", "default-bytes"},
      {R"({})", "default-bytes"},
  };
  // m_shown carries over between rows. The normal row before the default ones matters: the first
  // default row has to change the value to pass.
  for (const auto& [args, shown] : cases) {
    auto r = call(args);
    ASSERT_TRUE(r) << args << ": " << r.error();
    EXPECT_TRUE(r->is_null());
    EXPECT_EQ(m_shown, shown) << args;
  }
}

// Each step sets up exactly one obstacle. The carbon file exists, so the second call gets past
// reading and stops at the thread check; restoring the flag lets the third reach the decoder.
TEST_F(icon_command_test, failures_leave_the_icon_as_it_was) {
  auto missing = call(R"({"variant":"marmol"})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "icon not found: icons/variants/marmol/icon.icns");

  m_main_thread = false;
  auto elsewhere = call(R"({"variant":"carbon"})");
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error(), "set_app_icon_variant must run on the main thread");

  m_main_thread = true;
  m_decodes = false;
  auto undecodable = call(R"({"variant":"carbon"})");
  ASSERT_FALSE(undecodable);
  EXPECT_EQ(undecodable.error(), "bad image");

  auto wrong_type = call(R"({"variant":7})");
  ASSERT_FALSE(wrong_type);
  EXPECT_NE(wrong_type.error().find("variant"), std::string::npos) << wrong_type.error();
  // m_shown starts empty, so this shows that none of the four calls got as far as replacing the
  // icon.
  EXPECT_EQ(m_shown, "");
}

}  // namespace
}  // namespace nerith::host
