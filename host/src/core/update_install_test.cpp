/*
 * Runs the installer and its recovery against real folders under /tmp and checks which version of
 * each file is left. The tests that install something get their files from read_update_layout, so
 * package reading and installing are exercised together. A temp_prefix supplies an old
 * installation, and contents such as "old host" and "ELF-host" tell the two versions apart.
 * Failures come from real obstacles, such as a file where a folder belongs, or through the rename
 * hook, which can return an error or kill a forked child between two renames.
 */
#include "update_install.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "update_test_signer.hpp"

namespace nerith::host {
namespace {
namespace fs = std::filesystem;

// read_update_layout refuses a package that lacks the host or the cloud, or holds either one
// empty, so the packages below carry both.
const package_member k_host{"bin/nerith-studio", "ELF-host"};
const package_member k_cloud{"lib/nerith-studio/nerith-cloud", "ELF-cloud"};

// A missing file reads as an empty string, so a match with non-empty text also shows that the file
// exists.
std::string read(const fs::path& p) {
  std::ostringstream s;
  s << std::ifstream(p).rdbuf();
  return s.str();
}

/// What the installer leaves beside the files: its staging names, second names and journal are
/// all hidden, and none may outlive an install or a recovery.
std::vector<std::string> hidden_files(const fs::path& prefix) {
  std::vector<std::string> out;
  // The iterator visits hidden entries too, in no fixed order, so the result is only compared with
  // an empty list.
  for (const auto& e : fs::recursive_directory_iterator(prefix))
    if (e.path().filename().string().front() == '.') out.push_back(e.path().string());
  return out;
}

// An old installation in a folder of its own, deleted with the object. It has migration 001 but no
// 002, so a package holding both covers a replaced file and an added one.
struct temp_prefix {
  fs::path path;
  temp_prefix() {
    // mkdtemp() overwrites the X's in place, so the template has to be a writable array.
    char tmpl[] = "/tmp/nerith-update-XXXXXX";
    path = ::mkdtemp(tmpl);
    fs::create_directories(path / "bin");
    fs::create_directories(path / "lib" / "nerith-studio");
    fs::create_directories(path / "share" / "nerith-studio" / "migrations");
    // Each unnamed stream is destroyed at the end of its statement, which flushes and closes the
    // file before the next step.
    std::ofstream(path / "bin" / "nerith-studio") << "old host";
    std::ofstream(path / "lib" / "nerith-studio" / "nerith-cloud") << "old cloud";
    std::ofstream(path / "share" / "nerith-studio" / "migrations" / "001_first.sql") << "old 1";
  }
  // Some tests make the migrations folder read-only. Its entries could then not be deleted by an
  // ordinary user, so the mode is restored before remove_all().
  ~temp_prefix() {
    ::chmod((path / "share" / "nerith-studio" / "migrations").c_str(), 0755);
    fs::remove_all(path);
  }
};

TEST(installation_prefix, only_for_an_installed_layout) {
  // Only the last two path components are compared, so none of these files has to exist.
  EXPECT_EQ(installation_prefix("/usr/bin/nerith-studio").value(), fs::path("/usr"));
  EXPECT_EQ(installation_prefix("/opt/nerith/bin/nerith-studio").value(), fs::path("/opt/nerith"));
  // The file name is right, but its folder is "host" and not "bin".
  const auto built = installation_prefix("/work/build/native/host/nerith-studio");
  ASSERT_FALSE(built.ok());
  EXPECT_NE(built.error().find("not an installed one"), std::string::npos);
}

TEST(install_update_layout, swaps_every_file_and_adds_new_migrations) {
  temp_prefix p;
  // 001 has an older file, so it gets a second name and a "= " line in the journal; 002 has none
  // and gets a "+ " line.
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
  // The mask drops the file type bits. The installer sets the mode with fchmod(), so the umask of
  // the test run does not affect it.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  ASSERT_EQ(
      ::stat((p.path / "share" / "nerith-studio" / "migrations" / "002_next.sql").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_EQ(hidden_files(p.path), std::vector<std::string>{});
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
  // create_directories() cannot make a folder where a plain file stands, so staging stops before a
  // journal is written and discard() removes what was staged so far.
  const auto r = install_update_layout(p.path, files.value());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("bin/nerith-studio"), std::string::npos) << r.error();
  EXPECT_EQ(read(p.path / "lib" / "nerith-studio" / "nerith-cloud"), "old cloud");
  EXPECT_FALSE(fs::exists(p.path / "share" / "nerith-studio" / "migrations" / "002_next.sql"));
  EXPECT_EQ(hidden_files(p.path), std::vector<std::string>{});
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
  // Only the forward renames go through this hook. roll_back() calls ::rename itself, so putting
  // files back neither raises the count nor fails here.
  const auto r =
      install_update_layout(p.path, files.value(), [&](const char* from, const char* to) {
        // Calls 1 and 2 are the SQL files, 3 is the cloud and 4 would be the host. errno is set
        // because the installer reads it for its message.
        if (++renames == 3) {
          errno = EIO;
          return -1;
        }
        return ::rename(from, to);
      });
  ASSERT_FALSE(r.ok());
  // This wording is used only when roll_back() succeeded; otherwise the message says the update
  // stopped half-way.
  EXPECT_NE(r.error().find("installed version is unchanged"), std::string::npos) << r.error();
  EXPECT_EQ(read(p.path / "share" / "nerith-studio" / "migrations" / "001_first.sql"), "old 1");
  // It replaced nothing, so undoing it means deleting it.
  EXPECT_FALSE(fs::exists(p.path / "share" / "nerith-studio" / "migrations" / "002_next.sql"));
  EXPECT_EQ(read(p.path / "lib" / "nerith-studio" / "nerith-cloud"), "old cloud");
  EXPECT_EQ(read(p.path / "bin" / "nerith-studio"), "old host");
  EXPECT_EQ(hidden_files(p.path), std::vector<std::string>{});
}

TEST(install_update_layout, a_system_installation_is_named_as_such) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  temp_prefix p;
  ::chmod((p.path / "share" / "nerith-studio" / "migrations").c_str(), 0555);
  auto files = read_update_layout(
      make_update_package({k_host, k_cloud, {"share/nerith-studio/migrations/002_next.sql", "x"}}));
  ASSERT_TRUE(files.ok());
  // The migration is staged first, and creating its staged file fails with EACCES, the case in
  // which why_not_written() adds the hint about the package manager.
  const auto r = install_update_layout(p.path, files.value());
  ASSERT_FALSE(r.ok());
  EXPECT_NE(r.error().find("managed by the system"), std::string::npos) << r.error();
  EXPECT_EQ(read(p.path / "bin" / "nerith-studio"), "old host");
}

TEST(install_update_layout, a_kill_between_renames_leaves_the_old_or_the_new_installation) {
  const auto files = read_update_layout(
      make_update_package({k_host,
                           k_cloud,
                           {"share/nerith-studio/migrations/001_first.sql", "new 1"},
                           {"share/nerith-studio/migrations/002_next.sql", "new 2"}}));
  ASSERT_TRUE(files.ok()) << files.error();
  // One rename for each file in the package: two SQL files, the cloud and the host. The kill
  // points and the expected version depend on it, so it must change with the package.
  const int renames_in_all = 4;
  const auto migration = [](const temp_prefix& p, const char* name) {
    // read() gives an empty string for a missing file as well as an empty one, so absence gets a
    // marker of its own.
    const auto file = p.path / "share" / "nerith-studio" / "migrations" / name;
    return fs::exists(file) ? read(file) : std::string("(none)");
  };
  // Killed (SIGKILL: nothing of the installer runs afterwards) after 0 to all of the renames;
  // the next start must then find one version whole, never a mix.
  for (int killed_after = 0; killed_after <= renames_in_all; ++killed_after) {
    SCOPED_TRACE("killed after " + std::to_string(killed_after) + " renames");
    temp_prefix p;
    // The child works on the same folder, and what it wrote stays after its death, so the parent
    // sees the state at the kill.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      int done = 0;
      const auto stop_here = [&] {
        if (done == killed_after) ::raise(SIGKILL);
      };
      (void)install_update_layout(p.path, files.value(), [&](const char* from, const char* to) {
        // Checked before the rename: with killed_after at 2, the third call finds done at 2 and
        // dies with both SQL files in place.
        stop_here();
        const int rc = ::rename(from, to);
        // No fifth call comes, so the kill after the last rename has to happen here, before
        // finish() removes the journal.
        if (++done == renames_in_all) stop_here();
        return rc;
      });
      ::_exit(3);  // never reached: the kill comes first
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that got through the installer would exit with 3 and fail this check.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    // The journal is written before the first rename and removed after the last, so each kill
    // point leaves it behind.
    ASSERT_TRUE(fs::exists(p.path / "lib" / "nerith-studio" / ".update-journal"));

    // After 0 to 3 renames at least the host's staged file is still there, so the update is
    // undone. After 4 none is left, and it is completed.
    const auto settled = finish_interrupted_update(p.path);
    ASSERT_TRUE(settled.ok()) << settled.error();
    ASSERT_TRUE(settled->has_value());
    const std::vector<std::string> found = {read(p.path / "bin" / "nerith-studio"),
                                            read(p.path / "lib" / "nerith-studio" / "nerith-cloud"),
                                            migration(p, "001_first.sql"),
                                            migration(p, "002_next.sql")};
    const std::vector<std::string> old_version = {"old host", "old cloud", "old 1", "(none)"};
    const std::vector<std::string> new_version = {"ELF-host", "ELF-cloud", "new 1", "new 2"};
    EXPECT_EQ(found, killed_after == renames_in_all ? new_version : old_version);
    EXPECT_EQ(hidden_files(p.path), std::vector<std::string>{});
    // Settled once is settled: the next start finds nothing to do.
    const auto again = finish_interrupted_update(p.path);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again->has_value());
  }
}

TEST(finish_interrupted_update, removes_leftovers_and_trusts_no_damaged_journal) {
  temp_prefix p;
  // A staging cut off before its journal: half a cloud and a second name of the host.
  const auto cloud_dir = p.path / "lib" / "nerith-studio";
  std::ofstream(cloud_dir / ".nerith-cloud.update-new") << "half a cl";
  ::link((p.path / "bin" / "nerith-studio").c_str(),
         (p.path / "bin" / ".nerith-studio.update-old").c_str());
  // With no journal present, the recovery only sweeps: the cloud's staged file is found by walking
  // lib, the host's second name by its exact path.
  const auto swept = finish_interrupted_update(p.path);
  ASSERT_TRUE(swept.ok()) << swept.error();
  EXPECT_EQ(hidden_files(p.path), std::vector<std::string>{});
  // The second name was a hard link, so unlinking it leaves the contents under the host's own
  // name.
  EXPECT_EQ(read(p.path / "bin" / "nerith-studio"), "old host");

  // A journal naming anything outside the layout moves nothing.
  std::ofstream(cloud_dir / ".update-journal")
      << "nerith-update-journal 1 swap\n+ ../../etc/passwd\n";
  // The segment ".." matches no rule, and read_journal() checks paths before anything acts on
  // them, so the recovery returns an error first.
  const auto damaged = finish_interrupted_update(p.path);
  ASSERT_FALSE(damaged.ok());
  EXPECT_NE(damaged.error().find("journal is damaged"), std::string::npos) << damaged.error();
  EXPECT_EQ(read(p.path / "lib" / "nerith-studio" / "nerith-cloud"), "old cloud");
}

TEST(check_update_in_place, refuses_a_copy_the_system_keeps) {
  temp_prefix p;
  EXPECT_TRUE(check_update_in_place(p.path).ok());
  // Under /usr the package manager owns the files, even for root, who could write them.
  const auto system = check_update_in_place("/usr");
  // The prefix is compared with /usr before any access check, so the answer does not depend on who
  // runs the test.
  ASSERT_FALSE(system.ok());
  EXPECT_NE(system.error().find("package manager"), std::string::npos) << system.error();
  // Root may write into a read-only folder, so only another user sees this one refused.
  if (::geteuid() != 0) {
    ::chmod((p.path / "share" / "nerith-studio" / "migrations").c_str(), 0555);
    // The message names the folder that refused, which is why the next check can look for
    // migrations.
    const auto read_only = check_update_in_place(p.path);
    ASSERT_FALSE(read_only.ok());
    EXPECT_NE(read_only.error().find("migrations is not writable"), std::string::npos)
        << read_only.error();
  }
}

}  // namespace
}  // namespace nerith::host
