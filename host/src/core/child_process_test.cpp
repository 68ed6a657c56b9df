/*
 * Runs real /bin/sh children through child_process and kept_process and checks what the parent can
 * observe: exit statuses, log contents, pids and restart counts. A test that must know how far a
 * script got reads the log the child writes into a temp_dir. The keeper works on its own thread,
 * so tests poll starts() with k_patience as the bound and count listener calls in atomics.
 * Whatever a keeper's lambdas capture is declared before the keeper, because its destructor joins
 * the thread that calls them.
 */
#include "child_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace nerith::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous limits: they only keep a broken build from hanging the suite, nothing is timed.
constexpr auto k_patience = 30s;

struct temp_dir {
  fs::path path;
  temp_dir() {
    std::string tmpl = (fs::temp_directory_path() / "nerith-child-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so it needs a writable buffer; the path copies the
    // result before tmpl goes away.
    path = ::mkdtemp(tmpl.data());
  }
  // Tests declare the folder before the child or keeper that logs into it, so the child is stopped
  // before its files are removed.
  ~temp_dir() { fs::remove_all(path); }
};

std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

spawn_spec shell(const std::string& script, fs::path log = {}) {
  return {{"/bin/sh", "-c", script}, std::move(log)};
}

TEST(child_process, reports_how_it_ended) {
  struct c {
    std::string script;
    bool signalled;
    int code;
    std::string text;
  };
  for (const auto& t : {c{"exit 0", false, 0, "exited with status 0"},
                        c{"exit 3", false, 3, "exited with status 3"},
                        c{"kill -9 $$", true, 9, "killed by signal 9"}}) {
    auto child = child_process::spawn(shell(t.script));
    ASSERT_TRUE(child) << child.error();
    auto s = child->wait_for(k_patience);
    ASSERT_TRUE(s) << t.script;
    EXPECT_EQ(s->signalled, t.signalled) << t.script;
    EXPECT_EQ(s->code, t.code) << t.script;
    // Only the start is compared: for a signal, describe() appends strsignal's wording in
    // brackets, which varies by platform. rfind from position 0 yields 0 for a matching prefix and
    // npos otherwise.
    EXPECT_EQ(s->describe().rfind(t.text, 0), 0u) << s->describe();
  }
}

TEST(child_process, a_program_that_cannot_run_is_an_error_not_a_child) {
  // Both paths pass the absolute-path check, so the failure comes from execv in the forked child,
  // whose errno travels back through the report pipe.
  for (const std::string bad : {"/nonexistent/nerith-cloud", "/etc/hostname"}) {
    auto child = child_process::spawn({{bad}, {}});
    ASSERT_FALSE(child) << bad;
    EXPECT_NE(child.error().find(bad), std::string::npos) << child.error();
  }
  // These two are refused before any fork: argv[0] must exist and begin with a slash.
  EXPECT_FALSE(child_process::spawn({{"relative/path"}, {}}));
  EXPECT_FALSE(child_process::spawn({}));
}

TEST(child_process, output_goes_to_the_log_appended) {
  temp_dir dir;
  const auto log = dir.path / "x.log";
  for (const char* word : {"first", "second"}) {
    auto child = child_process::spawn(shell(std::string("echo ") + word + "; echo oops >&2", log));
    ASSERT_TRUE(child) << child.error();
    ASSERT_TRUE(child->wait_for(k_patience));
  }
  // Both streams share one descriptor, so their lines keep the script's order, and O_APPEND keeps
  // the first run's lines when the second opens the log.
  EXPECT_EQ(read_all(log), "first\noops\nsecond\noops\n");
}

TEST(child_process, stop_asks_with_its_signal_then_kills) {
  temp_dir dir;
  // Answers the stop signal by writing a mark: the polite path.
  spawn_spec polite = shell("trap 'echo bye; exit 0' INT; echo up; while :; do sleep 0.05; done",
                            dir.path / "polite.log");
  polite.stop_signal = SIGINT;
  auto a = child_process::spawn(polite);
  ASSERT_TRUE(a) << a.error();
  while (read_all(dir.path / "polite.log").find("up") == std::string::npos) ::usleep(20000);
  // The script sets its trap before it echoes "up", so once that word is in the log INT runs the
  // handler, whose exit 0 makes success() true. An earlier signal could end the shell as
  // signalled.
  EXPECT_TRUE(a->stop(k_patience).success());
  EXPECT_NE(read_all(dir.path / "polite.log").find("bye"), std::string::npos);

  // Ignores it: killed after the grace period.
  auto b = child_process::spawn(
      shell("trap '' TERM; echo up; while :; do sleep 0.05; done", dir.path / "stubborn.log"));
  ASSERT_TRUE(b) << b.error();
  while (read_all(dir.path / "stubborn.log").find("up") == std::string::npos) ::usleep(20000);
  const auto s = b->stop(100ms);
  EXPECT_TRUE(s.signalled);
  EXPECT_EQ(s.code, SIGKILL);
}

TEST(child_process, destroying_the_handle_stops_the_child) {
  pid_t pid = -1;
  {
    // With exec, sleep takes over the shell's pid, so the signal reaches it directly and no
    // grandchild is left behind.
    auto child = child_process::spawn(shell("exec sleep 600"));
    ASSERT_TRUE(child) << child.error();
    pid = child->pid();
    // Signal 0 delivers nothing and only asks whether the pid exists. An unreaped zombie would
    // still count, so the check after the scope also covers the reaping.
    EXPECT_EQ(::kill(pid, 0), 0);
  }
  // Reaped by the destructor: the pid no longer names our child.
  EXPECT_NE(::kill(pid, 0), 0);
}

TEST(kept_process, a_child_that_dies_is_started_again) {
  temp_dir dir;
  const auto runs = dir.path / "runs";
  std::atomic<int> exits{0};
  kept_process kept([&] { return shell("echo run >> '" + runs.string() + "'; exec sleep 600"); },
                    restart_policy{1ms, 10ms, 60s}, [&](const exit_status&) { ++exits; });
  ASSERT_TRUE(kept.start());
  const pid_t first = kept.pid();
  ASSERT_GT(first, 0);
  ::kill(first, SIGKILL);
  const auto deadline = std::chrono::steady_clock::now() + k_patience;
  while (kept.starts() < 2 && std::chrono::steady_clock::now() < deadline) ::usleep(20000);
  EXPECT_EQ(kept.starts(), 2);
  // The listener runs on the keeper's thread before the next spawn, so a count of two starts
  // implies that it has already been called.
  EXPECT_EQ(exits.load(), 1);
  EXPECT_FALSE(kept.first_exit_within(0ms)->success());
  // The keeper sets the pid under the same lock as the start count, so it already belongs to the
  // second child here.
  const pid_t second = kept.pid();
  EXPECT_GT(second, 0);
  EXPECT_NE(second, first);
  kept.stop();
  EXPECT_EQ(kept.pid(), -1);
  EXPECT_NE(::kill(second, 0), 0) << "stop leaves nothing running";
  // No start after the stop, however long one waits.
  EXPECT_EQ(kept.starts(), 2);
}

TEST(kept_process, gives_up_after_quick_deaths_in_a_row_and_says_so) {
  struct c {
    std::chrono::milliseconds healthy_after;
    bool gives_up;
  };
  // Deaths within healthy_after count; a child that had run long enough resets the count.
  for (const auto& t : {c{60s, true}, c{0ms, false}}) {
    std::atomic<int> gave_up{0};
    std::atomic<int> deaths{0};
    kept_process kept([] { return shell("echo could not write: No space left >&2; exit 1"); },
                      restart_policy{1ms, 5ms, t.healthy_after, 3}, {},
                      [&](const exit_status& last, int n) {
                        deaths = n;
                        // Raised after deaths is stored, so a reader that sees gave_up at 1 also
                        // sees the final count.
                        if (!last.success()) ++gave_up;
                      });
    ASSERT_TRUE(kept.start());
    const auto deadline = std::chrono::steady_clock::now() + k_patience;
    while (kept.starts() < 6 && gave_up == 0 && std::chrono::steady_clock::now() < deadline)
      ::usleep(20000);
    // Settled: a keeper that gave up starts nothing more.
    ::usleep(200000);
    if (t.gives_up) {
      EXPECT_EQ(gave_up.load(), 1);
      EXPECT_EQ(deaths.load(), 3);
      EXPECT_EQ(kept.starts(), 3);
      EXPECT_EQ(kept.pid(), -1);
    } else {
      EXPECT_EQ(gave_up.load(), 0);
      EXPECT_GE(kept.starts(), 6);
    }
    kept.stop();
  }
}

TEST(child_process, inherits_no_descriptor_beyond_the_standard_three) {
  temp_dir dir;
  const auto log = dir.path / "fds";
  // A descriptor the host left open without close-on-exec, far above the old 1024 cut-off.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  // The highest usable descriptor is one below the soft limit: a limit of 1024 gives 1023 and
  // fails the next check, while 65536 gives 4000.
  const int high = static_cast<int>(std::min<rlim_t>(limit.rlim_cur - 1, 4000));
  ASSERT_GT(high, 1024) << "the soft descriptor limit is too low to test this";
  // A dup2 copy does not carry close-on-exec, so only the child's own closing can keep it from
  // surviving exec.
  ASSERT_EQ(::dup2(leaked, high), high);
  ASSERT_EQ(::dup2(leaked, 5), 5);
  // ls lists the shell's descriptors, not its own (a glob in the shell would count the
  // directory handle it reads them with).
  auto child = child_process::spawn(shell("ls /proc/$$/fd; true", log));
  ::close(high);
  ::close(5);
  ::close(leaked);
  ASSERT_TRUE(child);
  ASSERT_TRUE(child->wait_for(k_patience));
  std::istringstream fds(read_all(log));
  std::vector<int> open_fds;
  for (std::string line; std::getline(fds, line);) open_fds.push_back(std::stoi(line));
  for (int fd : open_fds) EXPECT_LE(fd, 2) << "descriptor " << fd << " reached the child";
  // Without the count, an empty listing would pass the loop above.
  EXPECT_EQ(open_fds.size(), 3u) << read_all(log);
}

TEST(kept_process, bounce_replaces_the_child_without_counting_a_death) {
  std::atomic<int> exits{0};
  kept_process kept([] { return shell("exec sleep 600"); }, restart_policy{},
                    [&](const exit_status&) { ++exits; });
  ASSERT_TRUE(kept.start());
  const pid_t first = kept.pid();
  kept.bounce();
  const auto deadline = std::chrono::steady_clock::now() + k_patience;
  while (kept.starts() < 2 && std::chrono::steady_clock::now() < deadline) ::usleep(20000);
  EXPECT_EQ(kept.starts(), 2);
  EXPECT_NE(kept.pid(), first);
  // A bounce skips the exit listener and the restart delay.
  EXPECT_EQ(exits.load(), 0);
}

TEST(kept_process, a_first_start_that_fails_reports_it) {
  kept_process kept([] { return spawn_spec{{"/nonexistent/postgres"}, {}}; });
  auto r = kept.start();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("/nonexistent/postgres"), std::string::npos);
  // start() has already joined the thread after the failed spawn, so this finds nothing to join.
  kept.stop();
}

TEST(kept_process, a_first_run_that_ends_is_seen_by_the_starter) {
  // The 60s delay rules out a second run during the test; the destructor's stop wakes the keeper
  // from that wait.
  kept_process kept([] { return shell("echo port taken >&2; exit 1"); },
                    restart_policy{60s, 60s, 60s});
  ASSERT_TRUE(kept.start());
  const auto ended = kept.first_exit_within(k_patience);
  ASSERT_TRUE(ended);
  EXPECT_EQ(ended->code, 1);
}

}  // namespace
}  // namespace nerith::host
