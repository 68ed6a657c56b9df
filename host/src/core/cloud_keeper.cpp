#include "cloud_keeper.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sodium.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace nerith::host {
namespace {

namespace fs = std::filesystem;
using clock = std::chrono::steady_clock;

// The cluster's only account; the cloud signs in with the generated password from pgpass.
constexpr const char* k_admin = "nerith_admin";
constexpr std::size_t k_log_lines = 12;
// Quick deaths in a row after which the database is left down and the writer is told.
constexpr int k_database_give_up_after = 3;

bool is_file(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}
bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

std::string missing_in(const cloud_layout& l) {
  if (!is_file(l.cloud_program)) return l.cloud_program.string();
  if (!is_dir(l.sql_dir)) return l.sql_dir.string();
  if (!is_dir(l.migrations_dir)) return l.migrations_dir.string();
  return {};
}

cloud_failure failure(std::string what, std::string detail, fs::path log = {}) {
  if (!log.empty()) {
    const std::string tail = tail_of_file(log, k_log_lines);
    if (!tail.empty()) detail += "\n\n" + tail;
  }
  return {std::move(what), std::move(detail), std::move(log)};
}

cloud_failure cancelled() {
  return {"The start was cancelled", "The window was closed while the local cloud started.", {}};
}

bool write_private_file(const fs::path& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0 &&
            ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ok = ::close(fd) == 0 && ok;
  return ok;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool accepts_connections(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

/// Keeps the previous run's log beside the new one, so a crash's story survives one restart of
/// the app and the logs do not grow for ever.
void rotate(const fs::path& log) {
  std::error_code ec;
  if (fs::exists(log, ec)) fs::rename(log, fs::path(log).concat(".1"), ec);
}

}  // namespace

result<cloud_layout> find_cloud_layout(const fs::path& executable, const cloud_layout& fallback) {
  const fs::path prefix = executable.parent_path().parent_path();
  cloud_layout installed{prefix / "lib" / "nerith-studio" / "nerith-cloud",
                         prefix / "share" / "nerith-studio" / "sql",
                         prefix / "share" / "nerith-studio" / "migrations", fallback.pg_bin};
  if (missing_in(installed).empty()) return installed;
  if (!fallback.cloud_program.empty() && missing_in(fallback).empty()) return fallback;
  return fail("the local cloud is not installed beside " + executable.string() + " (missing " +
              missing_in(installed) + ")");
}

int free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return 0;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = 0;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

std::string tail_of_file(const fs::path& path, std::size_t lines) {
  std::ifstream in(path);
  if (!in) return {};
  std::deque<std::string> last;
  std::string line;
  while (std::getline(in, line)) {
    last.push_back(line);
    if (last.size() > lines) last.pop_front();
  }
  std::string out;
  for (const auto& l : last) out += l + "\n";
  return out;
}

cloud_keeper::cloud_keeper(cloud_layout layout, fs::path data_root)
    : m_layout(std::move(layout)), m_root(std::move(data_root)) {}

cloud_keeper::~cloud_keeper() {
  stop();
  if (m_lock_fd >= 0) ::close(m_lock_fd);
}

result<unit, cloud_failure> cloud_keeper::prepare_folders() {
  std::error_code ec;
  for (const fs::path& dir : {m_root, m_root / "cloud", m_root / "pg", m_root / "logs"}) {
    fs::create_directories(dir, ec);
    // The cloud's secrets and the database password live below; nobody else may look.
    if (ec || ::chmod(dir.c_str(), 0700) != 0) {
      return fail(failure("The data folder cannot be used",
                          dir.string() + ": " + (ec ? ec.message() : std::strerror(errno))));
    }
  }
  // One app per data folder: two clusters on one folder would corrupt it. The desktop's
  // single-instance check normally sends a second launch to the first window before this.
  m_lock_fd = ::open((m_root / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (m_lock_fd < 0 || ::flock(m_lock_fd, LOCK_EX | LOCK_NB) != 0) {
    return fail(failure("Nerith Studio is already running",
                        "Another Nerith Studio is using the data folder " + m_root.string() +
                            ". Use its window, or close it and open Nerith Studio again."));
  }
  return unit{};
}

result<unit, cloud_failure> cloud_keeper::make_cluster(clock::time_point deadline) {
  const fs::path pg = m_root / "pg";
  if (is_file(pg / "cluster" / "PG_VERSION")) return unit{};
  const fs::path log = pg / "initdb.log";
  // A first start that was interrupted leaves half a cluster; it holds nothing yet, so it is
  // made again from scratch. The finished cluster only appears under its name at the end.
  std::error_code ec;
  fs::remove_all(pg / "cluster.new", ec);
  if (!is_file(pg / "admin.pass") || fs::file_size(pg / "admin.pass", ec) == 0) {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    char hex[sizeof raw * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    if (!write_private_file(pg / "admin.pass", hex)) {
      return fail(failure("The database (PostgreSQL) could not be set up",
                          "cannot write " + (pg / "admin.pass").string()));
    }
  }
  const std::string password = read_file(pg / "admin.pass");
  // libpq's password file, read by the cloud: matches tools/pg.sh, so a data folder made by
  // `./nerith run` and one made by the installed app are the same.
  if (!write_private_file(pg / "pgpass",
                          std::string("127.0.0.1:*:*:") + k_admin + ":" + password + "\n")) {
    return fail(failure("The database (PostgreSQL) could not be set up",
                        "cannot write " + (pg / "pgpass").string()));
  }
  const fs::path pwfile = pg / "cluster.pwfile";
  if (!write_private_file(pwfile, password)) {
    return fail(failure("The database (PostgreSQL) could not be set up",
                        "cannot write " + pwfile.string()));
  }
  rotate(log);
  auto initdb = child_process::spawn(
      {{(m_layout.pg_bin / "initdb").string(), "-D", (pg / "cluster.new").string(), "-U", k_admin,
        "--pwfile=" + pwfile.string(), "--auth-local=scram-sha-256", "--auth-host=scram-sha-256",
        "-E", "UTF8", "--locale=C.UTF-8"},
       log});
  if (!initdb) {
    fs::remove(pwfile, ec);
    return fail(failure("The database (PostgreSQL) could not be set up", initdb.error() +
                                                                             ". Is PostgreSQL 15 "
                                                                             "installed?"));
  }
  // Watched in short steps, so a window closed meanwhile is not kept waiting for initdb.
  std::optional<exit_status> ended;
  while (!(ended = initdb->wait_for(std::chrono::milliseconds(100))) && !m_cancelled &&
         clock::now() < deadline) {
  }
  fs::remove(pwfile, ec);
  if (!ended && m_cancelled) {
    initdb->stop(std::chrono::seconds(2));
    fs::remove_all(pg / "cluster.new", ec);
    return fail(cancelled());
  }
  if (!ended) {
    initdb->stop(std::chrono::seconds(5));
    return fail(failure("The database (PostgreSQL) could not be set up",
                        "initdb did not finish in time", log));
  }
  if (!ended->success()) {
    return fail(failure("The database (PostgreSQL) could not be set up",
                        "initdb " + ended->describe(), log));
  }
  fs::rename(pg / "cluster.new", pg / "cluster", ec);
  if (ec) {
    return fail(failure("The database (PostgreSQL) could not be set up",
                        "cannot move the new cluster into place: " + ec.message()));
  }
  return unit{};
}

result<unit, cloud_failure> cloud_keeper::start_database(clock::time_point deadline) {
  const fs::path pg = m_root / "pg";
  std::error_code ec;
  fs::create_directories(pg / "socket", ec);
  rotate(database_log());
  // A port someone takes between our pick and the server's bind fails the first run; a few
  // fresh picks make that harmless. Later restarts keep the port: the cloud's connection string
  // names it.
  for (int attempt = 0; attempt < 3; ++attempt) {
    m_pg_port = free_loopback_port();
    if (m_pg_port == 0) break;
    m_database = std::make_unique<kept_process>(
        [this, pg] {
          spawn_spec s{
              {(m_layout.pg_bin / "postgres").string(), "-D", (pg / "cluster").string(), "-c",
               "listen_addresses=127.0.0.1", "-p", std::to_string(m_pg_port), "-k",
               (pg / "socket").string(), "-c", "max_connections=200", "-c", "wal_level=logical"},
              database_log()};
          // SIGINT is PostgreSQL's fast shutdown: clients are cut, data is flushed cleanly.
          s.stop_signal = SIGINT;
          return s;
        },
        restart_policy{.give_up_after = k_database_give_up_after},
        // After a database crash the cloud's pooled connections are dead; a fresh cloud
        // reconnects (it waits for the database while it restarts).
        [this](const exit_status&) {
          if (kept_process* cloud = m_running_cloud.load()) cloud->bounce();
        },
        // A database that cannot stay up (a full disk, a damaged cluster) is not restarted
        // forever behind the writer's back: the window shows why, with the log's last lines.
        [this](const exit_status& last, int deaths) {
          if (!m_on_failure) return;
          m_on_failure(failure("The database (PostgreSQL) keeps stopping",
                               "It stopped " + std::to_string(deaths) +
                                   " times in a row right after starting; the last time postgres " +
                                   last.describe() + ".",
                               database_log()));
        });
    if (auto r = m_database->start(); !r) {
      return fail(failure("The database (PostgreSQL) did not start",
                          r.error() + ". Is PostgreSQL 15 installed?"));
    }
    while (clock::now() < deadline && !m_cancelled) {
      if (auto ended = m_database->first_exit_within(std::chrono::milliseconds(100))) break;
      if (accepts_connections(m_pg_port)) return unit{};
    }
    const auto ended = m_database->first_exit_within(std::chrono::milliseconds(0));
    m_database->stop();
    m_database.reset();
    if (m_cancelled) return fail(cancelled());
    if (!ended) {
      return fail(failure("The database (PostgreSQL) did not start", "it was not ready in time",
                          database_log()));
    }
    const std::string tail = tail_of_file(database_log(), k_log_lines);
    if (tail.find("Address already in use") == std::string::npos) {
      return fail(failure("The database (PostgreSQL) did not start",
                          "postgres " + ended->describe(), database_log()));
    }
  }
  return fail(failure("The database (PostgreSQL) did not start", "no free port on 127.0.0.1",
                      database_log()));
}

result<unit, cloud_failure> cloud_keeper::start_cloud(clock::time_point deadline) {
  const fs::path announced = m_root / "cloud" / "public-config.json";
  m_cloud_port = free_loopback_port();
  if (m_cloud_port == 0) {
    return fail(failure("The local cloud did not start", "no free port on 127.0.0.1"));
  }
  rotate(cloud_log());
  const std::string conninfo = "host=127.0.0.1 port=" + std::to_string(m_pg_port) +
                               " dbname=postgres user=" + k_admin +
                               " passfile=" + (m_root / "pg" / "pgpass").string();
  m_cloud = std::make_unique<kept_process>([this, conninfo, announced] {
    // What a crashed run announced is stale until the new one writes it again.
    std::error_code ec;
    fs::remove(announced, ec);
    // The same port every time: the page's client keeps the address it was given, and its
    // retries reach the restarted cloud there.
    return spawn_spec{{m_layout.cloud_program.string(), "--data", (m_root / "cloud").string(),
                       "--port", std::to_string(m_cloud_port), "--pg", conninfo, "--sql",
                       m_layout.sql_dir.string(), "--migrations", m_layout.migrations_dir.string()},
                      cloud_log()};
  });
  if (auto r = m_cloud->start(); !r) {
    return fail(failure("The local cloud did not start", r.error()));
  }
  m_running_cloud = m_cloud.get();
  while (clock::now() < deadline && !m_cancelled) {
    if (auto ended = m_cloud->first_exit_within(std::chrono::milliseconds(100))) {
      m_cloud->stop();
      return fail(failure("The local cloud did not start", "nerith-cloud " + ended->describe(),
                          cloud_log()));
    }
    if (is_file(announced) && accepts_connections(m_cloud_port)) {
      m_public_config = read_file(announced);
      return unit{};
    }
  }
  m_cloud->stop();
  if (m_cancelled) return fail(cancelled());
  return fail(failure("The local cloud did not start", "it was not ready in time", cloud_log()));
}

result<unit, cloud_failure> refuse_root(unsigned effective_uid) {
  if (effective_uid != 0) return unit{};
  return fail(failure("The database (PostgreSQL) cannot run as root",
                      "PostgreSQL refuses to run as the root user. Open Nerith Studio as your "
                      "own user."));
}

result<unit, cloud_failure> cloud_keeper::start(std::chrono::seconds limit) {
  const auto deadline = clock::now() + limit;
  if (auto r = prepare_folders(); !r) return r;
  if (auto r = make_cluster(deadline); !r) return r;
  if (m_cancelled) return fail(cancelled());
  if (auto r = start_database(deadline); !r) return r;
  if (m_cancelled) {
    stop();
    return fail(cancelled());
  }
  if (auto r = start_cloud(deadline); !r) {
    stop();
    return r;
  }
  return unit{};
}

std::string cloud_keeper::public_config() const {
  return m_public_config;
}

void cloud_keeper::stop() {
  // The cloud first: stopping the database under it would only fill its log with errors.
  m_running_cloud = nullptr;
  if (m_cloud) m_cloud->stop();
  if (m_database) m_database->stop(std::chrono::seconds(30));
}

int cloud_keeper::cloud_starts() const {
  return m_cloud ? m_cloud->starts() : 0;
}
int cloud_keeper::database_starts() const {
  return m_database ? m_database->starts() : 0;
}
pid_t cloud_keeper::cloud_pid() const {
  return m_cloud ? m_cloud->pid() : -1;
}
pid_t cloud_keeper::database_pid() const {
  return m_database ? m_database->pid() : -1;
}

}  // namespace nerith::host
