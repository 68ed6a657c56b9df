#include "update_install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "update_test_signer.hpp"

namespace nerith::host {
namespace {
namespace fs = std::filesystem;

TEST(extract_update_executable, finds_the_executable_and_refuses_tricks) {
  struct c {
    const char* label;
    std::string package;
    bool ok;
    std::string expected;
  };
  const c cases[] = {
      {"top level", make_update_package({{"README", "hi"}, {"nerith-studio", "ELF-new"}}), true,
       "ELF-new"},
      {"dot slash", make_update_package({{"./nerith-studio", "ELF-dot"}}), true, "ELF-dot"},
      {"nested only", make_update_package({{"bin/nerith-studio", "x"}}), false,
       "update package has no nerith-studio"},
      {"symlink", make_update_package({{"nerith-studio", "/bin/sh", true}}), false,
       "update package holds nerith-studio as something other than a file"},
      {"empty file", make_update_package({{"nerith-studio", ""}}), false,
       "update package holds an implausible nerith-studio"},
  };
  for (const auto& k : cases) {
    const auto r = extract_update_executable(k.package, "nerith-studio");
    ASSERT_EQ(r.ok(), k.ok) << k.label << ": " << (r.ok() ? "" : r.error());
    EXPECT_EQ(r.ok() ? r.value() : r.error(), k.expected) << k.label;
  }
  const auto garbage = extract_update_executable("definitely not a tarball", "nerith-studio");
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error().rfind("update package is unreadable", 0), 0u) << garbage.error();
}

TEST(replace_executable, swaps_the_file_whole_and_executable) {
  char tmpl[] = "/tmp/nerith-install-XXXXXX";
  const fs::path dir = mkdtemp(tmpl);
  const fs::path target = dir / "nerith-studio";
  std::ofstream(target) << "old";
  ASSERT_TRUE(replace_executable(target, "new build").ok());
  std::ostringstream s;
  s << std::ifstream(target).rdbuf();
  EXPECT_EQ(s.str(), "new build");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

  const auto missing = replace_executable(dir / "no-such-dir" / "nerith-studio", "x");
  ASSERT_FALSE(missing.ok());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace nerith::host
