#pragma once
// The local cloud the app runs for itself when no hosted backend is configured: a private
// PostgreSQL cluster in the writer's data folder (made on first start, as the writer) and
// nerith-cloud over it on loopback. Both are kept running while the window is open and stopped
// when it closes. Toolkit-free; the window only shows what start() reports.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "child_process.hpp"
#include "result.hpp"

namespace nerith::host {

/// Where the programs and the SQL the local cloud needs are.
struct cloud_layout {
  std::filesystem::path cloud_program;   // nerith-cloud
  std::filesystem::path sql_dir;         // what a hosted project has before any migration
  std::filesystem::path migrations_dir;  // the application's schema
  std::filesystem::path pg_bin;          // initdb and postgres
};

/// The installed layout beside `executable` (<prefix>/bin/nerith-studio →
/// <prefix>/lib/nerith-studio/nerith-cloud, <prefix>/share/nerith-studio/{sql,migrations}) when
/// it is there, else `fallback` (the build tree the host was built in) when that is complete.
/// The error names what is missing.
result<cloud_layout> find_cloud_layout(const std::filesystem::path& executable,
                                       const cloud_layout& fallback);

/// What could not start, for the screen the writer sees instead of the interface.
struct cloud_failure {
  std::string what;           // "The database (PostgreSQL) did not start"
  std::string detail;         // the reason, with the last lines of the log
  std::filesystem::path log;  // where the whole story is; may be empty
};

/// One run of the local cloud in `data_root` (the app's data folder).
class cloud_keeper {
 public:
  cloud_keeper(cloud_layout layout, std::filesystem::path data_root);
  ~cloud_keeper();
  cloud_keeper(const cloud_keeper&) = delete;
  cloud_keeper& operator=(const cloud_keeper&) = delete;

  /// Makes the cluster if needed, starts PostgreSQL and the cloud and waits until the cloud
  /// has announced its address (at most `limit`). Blocks: call it off the toolkit's thread.
  result<unit, cloud_failure> start(std::chrono::seconds limit);

  /// The cloud's public settings `{"url":..,"anonKey":..}` as it wrote them; empty before start.
  std::string public_config() const;

  /// Stops the cloud, then the database. Safe to call more than once.
  void stop();

  /// Makes a start() under way on another thread give up soon: the window closed while the
  /// database was still being made. A half-made cluster is made again next time.
  void cancel() { m_cancelled = true; }

  /// Told, on a keeper thread, when a part that was running stopped for good (the database
  /// died three times in a row right after starting). Set it before start().
  void on_failure(std::function<void(const cloud_failure&)> listener) {
    m_on_failure = std::move(listener);
  }

  /// How many times each has been started (crash restarts included); for tests and the log.
  int cloud_starts() const;
  int database_starts() const;
  /// The running children's process ids (-1 when not running).
  pid_t cloud_pid() const;
  pid_t database_pid() const;

  std::filesystem::path cloud_log() const { return m_root / "logs" / "cloud.log"; }
  std::filesystem::path database_log() const { return m_root / "logs" / "postgres.log"; }

 private:
  result<unit, cloud_failure> prepare_folders();
  result<unit, cloud_failure> make_cluster(std::chrono::steady_clock::time_point deadline);
  result<unit, cloud_failure> start_database(std::chrono::steady_clock::time_point deadline);
  result<unit, cloud_failure> start_cloud(std::chrono::steady_clock::time_point deadline);

  cloud_layout m_layout;
  std::filesystem::path m_root;
  int m_lock_fd = -1;
  int m_pg_port = 0;
  int m_cloud_port = 0;
  std::string m_public_config;
  std::unique_ptr<kept_process> m_database;
  std::unique_ptr<kept_process> m_cloud;
  // What the database's keeper bounces after a database crash; read on that keeper's thread.
  std::atomic<kept_process*> m_running_cloud{nullptr};
  std::function<void(const cloud_failure&)> m_on_failure;
  std::atomic<bool> m_cancelled{false};
};

/// PostgreSQL will not run as root; an app started as root gets this explanation instead of
/// initdb's. Success for any other user.
result<unit, cloud_failure> refuse_root(unsigned effective_uid);

/// A port on 127.0.0.1 that nobody listens on right now (0 when none could be found).
int free_loopback_port();

/// The last `lines` lines of a text file ("" when it cannot be read).
std::string tail_of_file(const std::filesystem::path& path, std::size_t lines);

}  // namespace nerith::host
