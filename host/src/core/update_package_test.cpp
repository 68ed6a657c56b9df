// The packaging script's update package, installed by the installer: the two ends of one layout
// checked together, so a file the script adds that installed copies would refuse fails here.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "update_install.hpp"

namespace nerith::host {
namespace {
namespace fs = std::filesystem;

std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

struct temp_dir {
  fs::path path;
  temp_dir() {
    char tmpl[] = "/tmp/nerith-package-test-XXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~temp_dir() { fs::remove_all(path); }
};

TEST(update_package, the_packaging_script_makes_a_package_an_installed_copy_takes) {
  const fs::path source = NERITH_SOURCE_DIR;
  temp_dir work;
  // Stand-ins for the built programs, real executables so the script can strip them, and two
  // different ones so each can be told from the other once installed.
  const fs::path native = work.path / "native";
  fs::create_directories(native / "host");
  fs::create_directories(native / "cloud");
  fs::copy_file("/bin/true", native / "host" / "nerith-studio");
  fs::copy_file("/bin/false", native / "cloud" / "nerith-cloud");
  fs::create_symlink(NERITH_UPDATE_PACK, native / "host" / "nerith_update_pack");

  const std::string command =
      "bash '" + (source / "tools" / "package.sh").string() + "' --update-only '" +
      source.string() + "' '" + native.string() + "' '" + (work.path / "out").string() + "' >'" +
      (work.path / "stdout").string() + "' 2>'" + (work.path / "stderr").string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << read(work.path / "stderr");
  std::string package_path = read(work.path / "stdout");
  while (!package_path.empty() && package_path.back() == '\n') package_path.pop_back();
  ASSERT_TRUE(fs::is_regular_file(package_path)) << package_path;

  const auto files = read_update_layout(read(package_path));
  ASSERT_TRUE(files.ok()) << files.error();

  // An installed copy of an older release, with an icon set that the update replaces.
  const fs::path prefix = work.path / "installed" / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share" / "nerith-studio" / "icons");
  std::ofstream(prefix / "bin" / "nerith-studio") << "old host";
  std::ofstream(prefix / "share" / "nerith-studio" / "icons" / "icon.icns") << "old icons";
  const auto installed = install_update_layout(prefix, files.value());
  ASSERT_TRUE(installed.ok()) << installed.error();

  // Every data file the script takes from the sources arrives unchanged.
  std::vector<std::pair<fs::path, fs::path>> expected;  // source, installed
  for (const auto& [from, to] : {std::pair<const char*, const char*>{"cloud/sql", "sql"},
                                 {"supabase/migrations", "migrations"}}) {
    for (const auto& e : fs::directory_iterator(source / from)) {
      if (e.path().extension() == ".sql")
        expected.emplace_back(e.path(),
                              prefix / "share" / "nerith-studio" / to / e.path().filename());
    }
  }
  expected.emplace_back(source / "assets" / "icons" / "icon.icns",
                        prefix / "share" / "nerith-studio" / "icons" / "icon.icns");
  for (const auto& e : fs::directory_iterator(source / "assets" / "icons" / "variants")) {
    expected.emplace_back(e.path() / "icon.icns", prefix / "share" / "nerith-studio" / "icons" /
                                                      "variants" / e.path().filename() /
                                                      "icon.icns");
  }
  ASSERT_GT(expected.size(), 6u);
  for (const auto& [from, to] : expected) {
    ASSERT_TRUE(fs::exists(to)) << to;
    EXPECT_EQ(read(to), read(from)) << to;
  }
  // The programs are in place and run as themselves.
  const auto exit_status = [](const fs::path& program) {
    const int status = std::system(("'" + program.string() + "'").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  EXPECT_EQ(exit_status(prefix / "bin" / "nerith-studio"), 0);
  EXPECT_EQ(exit_status(prefix / "lib" / "nerith-studio" / "nerith-cloud"), 1);
}

}  // namespace
}  // namespace nerith::host
