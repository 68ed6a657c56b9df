#include "update_install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "update_test_signer.hpp"

namespace nerith::host {
namespace {
namespace fs = std::filesystem;

const package_member k_host{"bin/nerith-studio", "ELF-host"};
const package_member k_cloud{"lib/nerith-studio/nerith-cloud", "ELF-cloud"};

std::string read(const fs::path& p) {
  std::ostringstream s;
  s << std::ifstream(p).rdbuf();
  return s.str();
}

struct temp_prefix {
  fs::path path;
  temp_prefix() {
    char tmpl[] = "/tmp/nerith-update-XXXXXX";
    path = ::mkdtemp(tmpl);
    fs::create_directories(path / "bin");
    fs::create_directories(path / "lib" / "nerith-studio");
    fs::create_directories(path / "share" / "nerith-studio" / "migrations");
    std::ofstream(path / "bin" / "nerith-studio") << "old host";
    std::ofstream(path / "lib" / "nerith-studio" / "nerith-cloud") << "old cloud";
    std::ofstream(path / "share" / "nerith-studio" / "migrations" / "001_first.sql") << "old 1";
  }
  ~temp_prefix() {
    ::chmod((path / "share" / "nerith-studio" / "migrations").c_str(), 0755);
    fs::remove_all(path);
  }
};

TEST(read_update_layout, takes_the_app_layout_and_refuses_anything_else) {
  struct c {
    const char* label;
    std::vector<package_member> members;
    std::string error;  // empty: accepted
  };
  const c cases[] = {
      {"the layout",
       {{"./bin/nerith-studio", "h"},
        k_cloud,
        {"share/nerith-studio/sql/00_roles.sql", "r"},
        {"share/nerith-studio/migrations/002_next.sql", "m"}},
       ""},
      {"no cloud", {k_host}, "update package has no lib/nerith-studio/nerith-cloud"},
      {"no host", {k_cloud}, "update package has no bin/nerith-studio"},
      {"climbing out",
       {k_host, k_cloud, {"share/nerith-studio/migrations/../../../etc/x.sql", "x"}},
       "update package holds a file outside the app's layout: "
       "share/nerith-studio/migrations/../../../etc/x.sql"},
      {"stray file",
       {k_host, k_cloud, {"README", "hi"}},
       "update package holds a file outside the app's layout: README"},
      {"hidden sql",
       {k_host, k_cloud, {"share/nerith-studio/sql/.x.sql", "x"}},
       "update package holds a file outside the app's layout: share/nerith-studio/sql/.x.sql"},
      {"link as host",
       {{"bin/nerith-studio", "/bin/sh", true}, k_cloud},
       "update package holds bin/nerith-studio as something other than a file"},
      {"empty host",
       {{"bin/nerith-studio", ""}, k_cloud},
       "update package holds an implausible bin/nerith-studio"},
      {"twice", {k_host, k_cloud, k_host}, "update package holds bin/nerith-studio twice"},
  };
  for (const auto& k : cases) {
    const auto r = read_update_layout(make_update_package(k.members));
    ASSERT_EQ(r.ok(), k.error.empty()) << k.label << ": " << (r.ok() ? "" : r.error());
    if (!r.ok()) {
      EXPECT_EQ(r.error(), k.error) << k.label;
      continue;
    }
    ASSERT_EQ(r->size(), 4u);
    EXPECT_EQ((*r)[0].path, "bin/nerith-studio");
    EXPECT_TRUE((*r)[0].executable);
    EXPECT_FALSE((*r)[3].executable);
    EXPECT_EQ((*r)[3].contents, "m");
  }
  const auto garbage = read_update_layout("definitely not a tarball");
  ASSERT_FALSE(garbage.ok());
  EXPECT_EQ(garbage.error().rfind("update package is unreadable", 0), 0u) << garbage.error();
}

TEST(installation_prefix, only_for_an_installed_layout) {
  EXPECT_EQ(installation_prefix("/usr/bin/nerith-studio").value(), fs::path("/usr"));
  EXPECT_EQ(installation_prefix("/opt/nerith/bin/nerith-studio").value(), fs::path("/opt/nerith"));
  const auto built = installation_prefix("/work/build/native/host/nerith-studio");
  ASSERT_FALSE(built.ok());
  EXPECT_NE(built.error().find("not an installed one"), std::string::npos);
}

TEST(install_update_layout, swaps_every_file_and_adds_new_migrations) {
  temp_prefix p;
  auto files = read_update_layout(
      make_update_package({k_host,
                           k_cloud,
                           {"share/nerith-studio/migrations/001_first.sql", "old 1"},
                           {"share/nerith-studio/migrations/002_next.sql", "new 2"}}));
  ASSERT_TRUE(files.ok()) << files.error();
  ASSERT_TRUE(install_update_layout(p.path, files.value()).ok());
  EXPECT_EQ(read(p.path / "bin" / "nerith-studio"), "ELF-host");
  EXPECT_EQ(read(p.path / "lib" / "nerith-studio" / "nerith-cloud"), "ELF-cloud");
  EXPECT_EQ(read(p.path / "share" / "nerith-studio" / "migrations" / "002_next.sql"), "new 2");
  struct stat st {};
  ASSERT_EQ(::stat((p.path / "lib" / "nerith-studio" / "nerith-cloud").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(
      ::stat((p.path / "share" / "nerith-studio" / "migrations" / "002_next.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Nothing left over beside the targets.
  for (const auto& e : fs::recursive_directory_iterator(p.path))
    EXPECT_EQ(e.path().filename().string().find(".update-"), std::string::npos) << e.path();
}

TEST(install_update_layout, a_file_that_cannot_be_written_changes_nothing) {
  temp_prefix p;
  // The host's folder is in the way as a file: the host is written last, so the SQL and the
  // cloud are already staged when this fails, and must not be swapped in.
  fs::remove_all(p.path / "bin");
  std::ofstream(p.path / "bin") << "not a folder";
  auto files = read_update_layout(
      make_update_package({k_host, k_cloud, {"share/nerith-studio/migrations/002_next.sql", "x"}}));
  ASSERT_TRUE(files.ok());
  const auto r = install_update_layout(p.path, files.value());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("bin/nerith-studio"), std::string::npos) << r.error();
  EXPECT_EQ(read(p.path / "lib" / "nerith-studio" / "nerith-cloud"), "old cloud");
  EXPECT_FALSE(fs::exists(p.path / "share" / "nerith-studio" / "migrations" / "002_next.sql"));
  for (const auto& e : fs::recursive_directory_iterator(p.path))
    EXPECT_EQ(e.path().filename().string().find(".update-"), std::string::npos) << e.path();
}

TEST(install_update_layout, a_rename_that_fails_half_way_puts_the_old_files_back) {
  temp_prefix p;
  std::ofstream(p.path / "share" / "nerith-studio" / "migrations" / "001_first.sql") << "old 1";
  auto files = read_update_layout(
      make_update_package({k_host,
                           k_cloud,
                           {"share/nerith-studio/migrations/001_first.sql", "new 1"},
                           {"share/nerith-studio/migrations/002_next.sql", "new 2"}}));
  ASSERT_TRUE(files.ok()) << files.error();
  // The SQL goes first, then the cloud, then the host: fail at the cloud, with both SQL files
  // (one replaced, one new) already in place.
  int renames = 0;
  const auto r =
      install_update_layout(p.path, files.value(), [&](const char* from, const char* to) {
        if (++renames == 3) {
          errno = EIO;
          return -1;
        }
        return ::rename(from, to);
      });
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("installed version is unchanged"), std::string::npos) << r.error();
  EXPECT_EQ(read(p.path / "share" / "nerith-studio" / "migrations" / "001_first.sql"), "old 1");
  EXPECT_FALSE(fs::exists(p.path / "share" / "nerith-studio" / "migrations" / "002_next.sql"));
  EXPECT_EQ(read(p.path / "lib" / "nerith-studio" / "nerith-cloud"), "old cloud");
  EXPECT_EQ(read(p.path / "bin" / "nerith-studio"), "old host");
  for (const auto& e : fs::recursive_directory_iterator(p.path)) {
    const auto name = e.path().filename().string();
    EXPECT_EQ(name.find(".update-"), std::string::npos) << e.path();
    EXPECT_EQ(name.find(".previous"), std::string::npos) << e.path();
  }
}

TEST(install_update_layout, a_system_installation_is_named_as_such) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  temp_prefix p;
  ::chmod((p.path / "share" / "nerith-studio" / "migrations").c_str(), 0555);
  auto files = read_update_layout(
      make_update_package({k_host, k_cloud, {"share/nerith-studio/migrations/002_next.sql", "x"}}));
  ASSERT_TRUE(files.ok());
  const auto r = install_update_layout(p.path, files.value());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("managed by the system"), std::string::npos) << r.error();
  EXPECT_EQ(read(p.path / "bin" / "nerith-studio"), "old host");
}

}  // namespace
}  // namespace nerith::host
