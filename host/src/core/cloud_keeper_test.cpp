/*
 * Runs cloud_keeper against small scripts standing in for initdb, postgres and nerith-cloud, then
 * checks process ids, start counts, files and reported failures. The scripts leave traces in the
 * data folder, such as one line per initdb run, and refuse to work when a mark file lies there, so
 * a test can steer them before or during a run. The fixture is declared ahead of the keeper
 * because its destructor deletes the folder the children write into. The last two tests start no
 * process.
 */
#include "cloud_keeper.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

namespace nerith::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Stand-ins with the real programs' command lines and the one behaviour the keeper relies on:
// initdb makes a cluster folder, postgres and the cloud listen on the port they are given, the
// cloud announces itself in public-config.json. Each can be told to fail through a file.
constexpr const char* k_initdb = R"(#!/bin/sh
dir=""
while [ $# -gt 0 ]; do [ "$1" = -D ] && dir="$2"; shift; done
echo run >> "$(dirname "$dir")/initdb.runs"
if [ -f "$(dirname "$dir")/../fail-initdb" ]; then echo "initdb: error: disk is full" >&2; exit 1; fi
mkdir -p "$dir" && echo 15 > "$dir/PG_VERSION"
)";

// One script plays both servers: -D makes it postgres, otherwise --data makes it the cloud. The
// database folder lies two levels below the data folder and the cloud's lies one, hence two
// dirname calls against one; both end where the fail marks are. The settings file is written only
// after listen(), so whoever sees it can already connect. SO_REUSEADDR lets a restarted copy bind
// the same port soon after a crash.
constexpr const char* k_listener = R"(#!/usr/bin/env python3
import json, os, signal, socket, sys
args = sys.argv[1:]
def opt(name):
    return args[args.index(name) + 1] if name in args else None
port = int(opt("-p") or opt("--port"))
data = opt("--data")
root = os.path.dirname(os.path.dirname(opt("-D"))) if opt("-D") else os.path.dirname(data)
name = "postgres" if opt("-D") else "cloud"
if os.path.exists(os.path.join(root, "fail-" + name)):
    print(name + ": FATAL: could not create lock file", file=sys.stderr, flush=True)
    sys.exit(1)
signal.signal(signal.SIGINT, lambda *a: sys.exit(0))
signal.signal(signal.SIGTERM, lambda *a: sys.exit(0))
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", port))
s.listen(8)
print(name + " listening on", port, flush=True)
if data:
    with open(os.path.join(data, "public-config.json"), "w") as f:
        json.dump({"url": "http://127.0.0.1:%d" % port, "anonKey": "anon"}, f)
while True:
    s.accept()[0].close()
)";

struct fixture {
  fs::path root;
  cloud_layout layout;
  fixture() {
    // mkdtemp overwrites the six X's in place, so it needs a writable string rather than a
    // temporary path's text.
    std::string tmpl = (fs::temp_directory_path() / "nerith-keeper-XXXXXX").string();
    root = ::mkdtemp(tmpl.data());
    fs::create_directories(root / "bin");
    fs::create_directories(root / "sql");
    fs::create_directories(root / "migrations");
    write_program("bin/initdb", k_initdb);
    write_program("bin/postgres", k_listener);
    write_program("bin/nerith-cloud", k_listener);
    // The order follows the fields of cloud_layout. The cloud is given as a file, PostgreSQL as
    // the folder that holds initdb and postgres.
    layout = {root / "bin" / "nerith-cloud", root / "sql", root / "migrations", root / "bin"};
  }
  ~fixture() { fs::remove_all(root); }
  void write_program(const std::string& name, const char* text) const {
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before it is made executable and run.
    std::ofstream(root / name) << text;
    ::chmod((root / name).c_str(), 0755);
  }
  fs::path data() const { return root / "data"; }
  // The stand-ins look for the mark in the data folder.
  void make_fail(const std::string& what) const {
    // A mark may be set before the keeper's first start, when the data folder does not exist yet.
    // Only the mark's existence counts, not its content.
    fs::create_directories(data());
    std::ofstream(data() / ("fail-" + what)) << "";
  }
};

// A file that cannot be opened reads as "", so a comparison fails with a readable message instead
// of an exception.
std::string read_all(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Signal 0 delivers nothing and only asks whether the process exists. The guard matters because
// the keeper reports -1 for a stopped child, and kill(-1, 0) addresses every process the user may
// signal. An exited child that was not yet waited for still counts as alive, so a false result
// after stop() also shows it was reaped.
bool alive(pid_t pid) {
  return pid > 0 && ::kill(pid, 0) == 0;
}

// Returns silently on a timeout too, so the caller has to assert the state it waited for.
void wait_until(const std::function<bool()>& ok) {
  // Only a cap against a hang; the assertions are on what happened.
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!ok() && std::chrono::steady_clock::now() < deadline) ::usleep(20000);
}

TEST(cloud_keeper, starts_both_makes_the_cluster_once_and_stops_both) {
  fixture f;
  pid_t cloud = -1, database = -1;
  std::string announced;
  {
    // The inner scope destroys this keeper before the second one opens the same data folder, which
    // admits one keeper at a time.
    cloud_keeper keeper(f.layout, f.data());
    auto r = keeper.start(60s);
    ASSERT_TRUE(r) << r.error().what << ": " << r.error().detail;
    announced = keeper.public_config();
    // The space after the colon comes from Python's json.dump, so this also shows the text is
    // passed on as the cloud wrote it.
    EXPECT_NE(announced.find("\"anonKey\": \"anon\""), std::string::npos) << announced;
    // Copied before stop(), after which the keeper no longer gives the ids of the old processes.
    cloud = keeper.cloud_pid();
    database = keeper.database_pid();
    EXPECT_TRUE(alive(cloud));
    EXPECT_TRUE(alive(database));
    // Secrets and the database password are the writer's alone.
    struct stat st {};
    ASSERT_EQ(::stat((f.data() / "pg" / "pgpass").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((f.data() / "cloud").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(f.data() / "pg" / "cluster.pwfile"));
    keeper.stop();
    EXPECT_FALSE(alive(cloud));
    EXPECT_FALSE(alive(database));
  }
  cloud_keeper again(f.layout, f.data());
  ASSERT_TRUE(again.start(60s));
  // initdb appends a line per run; a second run would give "run\nrun\n".
  EXPECT_EQ(read_all(f.data() / "pg" / "initdb.runs"), "run\n") << "the cluster is made once";
  // The previous run's logs are kept beside the new ones.
  EXPECT_TRUE(fs::exists(again.cloud_log().string() + ".1"));
}

TEST(cloud_keeper, a_crashed_cloud_comes_back_on_the_same_address) {
  fixture f;
  cloud_keeper keeper(f.layout, f.data());
  ASSERT_TRUE(keeper.start(60s));
  const std::string announced = keeper.public_config();
  const pid_t first = keeper.cloud_pid();
  ::kill(first, SIGKILL);
  wait_until([&] {
    return keeper.cloud_starts() >= 2 && fs::exists(f.data() / "cloud" / "public-config.json");
  });
  EXPECT_EQ(keeper.cloud_starts(), 2);
  // The announced url contains the port, so equal text means the restarted cloud listens where the
  // first one did.
  EXPECT_EQ(read_all(f.data() / "cloud" / "public-config.json"), announced);
  EXPECT_EQ(keeper.database_starts(), 1);

  // A database crash brings the database back and gives the cloud fresh connections.
  ::kill(keeper.database_pid(), SIGKILL);
  // The counts include first starts: the database goes from 1 to 2, and the cloud from 2 to 3
  // although nothing killed it directly.
  wait_until([&] { return keeper.database_starts() >= 2 && keeper.cloud_starts() >= 3; });
  EXPECT_EQ(keeper.database_starts(), 2);
  EXPECT_EQ(keeper.cloud_starts(), 3);
  const pid_t cloud = keeper.cloud_pid(), database = keeper.database_pid();
  keeper.stop();
  EXPECT_FALSE(alive(cloud));
  EXPECT_FALSE(alive(database));
}

TEST(cloud_keeper, a_database_that_keeps_dying_is_reported_not_restarted_forever) {
  fixture f;
  cloud_keeper keeper(f.layout, f.data());
  // The listener runs on a keeper thread while the test thread polls, so both take this mutex
  // around the vector.
  std::mutex m;
  std::vector<cloud_failure> reported;
  keeper.on_failure([&](const cloud_failure& failure) {
    std::lock_guard lock(m);
    reported.push_back(failure);
  });
  ASSERT_TRUE(keeper.start(60s));
  // From now on every start of the database fails, as on a full disk.
  f.make_fail("postgres");
  ::kill(keeper.database_pid(), SIGKILL);
  // The lock lasts for one check only; holding it across the sleep would keep the listener from
  // ever adding its report.
  wait_until([&] {
    std::lock_guard lock(m);
    return !reported.empty();
  });
  ::usleep(300000);  // a keeper that gave up starts nothing more
  std::lock_guard lock(m);
  ASSERT_EQ(reported.size(), 1u);
  EXPECT_EQ(reported[0].what, "The database (PostgreSQL) keeps stopping");
  EXPECT_EQ(reported[0].log.filename(), "postgres.log");
  EXPECT_NE(reported[0].detail.find("could not create lock file"), std::string::npos)
      << reported[0].detail;
  // Three starts, three deaths: the good start ended by the kill, then two restarts that met the
  // mark.
  EXPECT_EQ(keeper.database_starts(), 3);
  EXPECT_EQ(keeper.database_pid(), -1);
  keeper.stop();
}

TEST(cloud_keeper, a_failure_names_the_part_the_reason_and_the_log) {
  struct c {
    std::string fails;  // which stand-in refuses to start
    std::string what;
    std::string log_name;
    std::string reason;  // a line from that program's log
  };
  for (const auto& t :
       {c{"initdb", "The database (PostgreSQL) could not be set up", "initdb.log", "disk is full"},
        c{"postgres", "The database (PostgreSQL) did not start", "postgres.log", "lock file"},
        c{"cloud", "The local cloud did not start", "cloud.log", "lock file"}}) {
    // A fresh folder per case keeps one case's mark and cluster from affecting the next.
    fixture f;
    f.make_fail(t.fails);
    cloud_keeper keeper(f.layout, f.data());
    auto r = keeper.start(60s);
    ASSERT_FALSE(r) << t.fails;
    EXPECT_EQ(r.error().what, t.what);
    EXPECT_EQ(r.error().log.filename(), t.log_name) << t.fails;
    EXPECT_NE(r.error().detail.find(t.reason), std::string::npos) << r.error().detail;
    // In the cloud case the database is already up when the failure comes, so start() has to take
    // it down again before returning.
    EXPECT_EQ(keeper.cloud_pid(), -1) << "nothing is left running after " << t.fails;
    EXPECT_EQ(keeper.database_pid(), -1) << "nothing is left running after " << t.fails;
  }
}

TEST(cloud_keeper, missing_postgresql_is_named) {
  fixture f;
  f.layout.pg_bin = "/nonexistent/postgresql/15/bin";
  cloud_keeper keeper(f.layout, f.data());
  auto r = keeper.start(60s);
  ASSERT_FALSE(r);
  // The detail must give the full path that was tried and the PostgreSQL version wanted, enough to
  // act on without opening a log.
  EXPECT_NE(r.error().detail.find("/nonexistent/postgresql/15/bin/initdb"), std::string::npos);
  EXPECT_NE(r.error().detail.find("PostgreSQL 15"), std::string::npos);
}

TEST(cloud_keeper, one_keeper_per_data_folder) {
  fixture f;
  cloud_keeper first(f.layout, f.data());
  ASSERT_TRUE(first.start(60s));
  // Both keepers live in one process, so the exclusion has to work there too; a lock owned by the
  // process, like fcntl's record locks, would let the second one in.
  cloud_keeper second(f.layout, f.data());
  auto r = second.start(60s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().what, "Nerith Studio is already running");
  EXPECT_EQ(read_all(f.data() / "pg" / "initdb.runs"), "run\n");
}

TEST(cloud_keeper, root_is_refused_with_an_explanation) {
  // The user id is a parameter, so the root case can be tested from an ordinary account.
  EXPECT_TRUE(refuse_root(1000));
  auto r = refuse_root(0);
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().detail.find("own user"), std::string::npos);
}

TEST(cloud_layout, installed_copies_first_then_the_build_tree) {
  fixture f;
  // An installed prefix: <p>/bin/nerith-studio, <p>/lib/nerith-studio, <p>/share/nerith-studio.
  const fs::path prefix = f.root / "usr";
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "lib" / "nerith-studio");
  fs::create_directories(prefix / "share" / "nerith-studio" / "sql");
  fs::create_directories(prefix / "share" / "nerith-studio" / "migrations");
  // An empty file is enough, since the lookup runs nothing. The executable passed below is never
  // created; only its path is used.
  std::ofstream(prefix / "lib" / "nerith-studio" / "nerith-cloud") << "";

  auto installed = find_cloud_layout(prefix / "bin" / "nerith-studio", f.layout);
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(installed->cloud_program, prefix / "lib" / "nerith-studio" / "nerith-cloud");
  EXPECT_EQ(installed->migrations_dir, prefix / "share" / "nerith-studio" / "migrations");
  // PostgreSQL is not part of the installed prefix, so its folder comes from the fallback even
  // when the installed copies win.
  EXPECT_EQ(installed->pg_bin, f.layout.pg_bin);

  // The prefix here would be build/, which has no lib or share folder, so the complete fallback is
  // taken.
  auto built = find_cloud_layout(f.root / "build" / "host" / "nerith-studio", f.layout);
  ASSERT_TRUE(built) << built.error();
  EXPECT_EQ(built->cloud_program, f.layout.cloud_program);

  // Only the cloud program is missing from this fallback; one absent piece is enough to reject it,
  // and the error has to name that piece.
  auto none = find_cloud_layout(
      f.root / "build" / "host" / "nerith-studio",
      {f.root / "gone" / "nerith-cloud", f.root / "sql", f.root / "migrations", f.root / "bin"});
  ASSERT_FALSE(none);
  EXPECT_NE(none.error().find("nerith-cloud"), std::string::npos) << none.error();
}

}  // namespace
}  // namespace nerith::host
