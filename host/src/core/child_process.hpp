#pragma once
// Child processes the host runs itself (PostgreSQL, the local cloud, initdb): start, wait, stop,
// and a keeper that starts one again when it dies. POSIX only, no toolkit: the same code serves
// any desktop backend, and the tests drive it with ordinary shell commands.
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "result.hpp"

namespace nerith::host {

/// How to start one child.
struct spawn_spec {
  std::vector<std::string> argv;  // argv[0] is the program's absolute path
  std::filesystem::path log;      // standard output and error are appended here; empty: discarded
  /// Asks the child to finish. It is also what the child receives if the thread that started it
  /// goes away without stopping it (the host crashed), so nothing outlives the host.
  int stop_signal = SIGTERM;
};

/// How a child ended.
struct exit_status {
  bool signalled = false;
  int code = 0;  // exit status, or the signal number when signalled
  bool success() const { return !signalled && code == 0; }
  /// "exited with status 3", "killed by signal 9".
  std::string describe() const;
};

/// One running child; stopping it (stop signal, then SIGKILL after a grace period) is the
/// destructor's job when nobody did it before. Move-only.
class child_process {
 public:
  /// Starts the child. Fails with the reason when the program cannot be run (missing, not
  /// executable), which is reported by the child before it would have run anything.
  static result<child_process> spawn(const spawn_spec& spec);

  child_process(child_process&& other) noexcept;
  child_process& operator=(child_process&& other) noexcept;
  child_process(const child_process&) = delete;
  child_process& operator=(const child_process&) = delete;
  ~child_process();

  pid_t pid() const { return m_pid; }
  /// The exit status if the child has ended (reaped here), else nothing; never blocks.
  std::optional<exit_status> try_wait();
  /// Waits up to `limit` for the child to end.
  std::optional<exit_status> wait_for(std::chrono::milliseconds limit);
  /// Sends the stop signal, waits up to `grace`, then kills. Returns how it ended.
  exit_status stop(std::chrono::milliseconds grace);

 private:
  child_process(pid_t pid, int stop_signal) : m_pid(pid), m_stop_signal(stop_signal) {}
  pid_t m_pid = -1;
  int m_stop_signal = SIGTERM;
  std::optional<exit_status> m_status;
};

/// When a kept process that died is started again.
struct restart_policy {
  std::chrono::milliseconds first_delay{500};
  std::chrono::milliseconds max_delay{30000};
  /// A child that ran this long counts as healthy again: the next death waits first_delay.
  std::chrono::milliseconds healthy_after{60000};
  /// After this many deaths in a row, each before healthy_after, the keeper stops restarting
  /// and tells its give-up listener: something outside (a full disk, a broken cluster) keeps
  /// it down, and restarting forever would only hide that. 0: never give up.
  int give_up_after = 0;
};

/// Keeps one child running on its own thread: starts it, notices its death, starts it again
/// after a growing delay, stops it on request. The thread that starts the child is the one that
/// lives as long as it, which the child's "parent died" signal relies on.
class kept_process {
 public:
  /// Called on the keeper's thread after the child died and before it is started again.
  using exit_listener = std::function<void(const exit_status&)>;

  /// Called on the keeper's thread when it stopped restarting (see give_up_after), with the
  /// last run's exit.
  using give_up_listener = std::function<void(const exit_status&, int deaths)>;

  kept_process(std::function<spawn_spec()> make_spec, restart_policy policy = {},
               exit_listener on_exit = {}, give_up_listener on_give_up = {});
  ~kept_process();
  kept_process(const kept_process&) = delete;
  kept_process& operator=(const kept_process&) = delete;

  /// Starts the child and the keeper; the result is the first spawn's.
  result<unit> start();
  /// Whether the first start ended already: the exit status of the child's first run, if it
  /// ended within `limit` (used while waiting for a service to come up).
  std::optional<exit_status> first_exit_within(std::chrono::milliseconds limit);
  /// Stops the current child so that the keeper starts a fresh one (right away, not counted as a
  /// failure).
  void bounce();
  /// Stops the child for good; no more restarts. Safe to call more than once.
  void stop(std::chrono::milliseconds grace = std::chrono::seconds(10));
  /// How many times the child has been started.
  int starts() const;
  pid_t pid() const;

 private:
  void keep(std::optional<child_process> first);

  std::function<spawn_spec()> m_make_spec;
  restart_policy m_policy;
  exit_listener m_on_exit;
  give_up_listener m_on_give_up;
  std::chrono::milliseconds m_grace{10000};
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stopping = false;
  bool m_bounce = false;
  int m_starts = 0;
  pid_t m_pid = -1;
  std::optional<exit_status> m_first_exit;
  std::thread m_thread;
};

}  // namespace nerith::host
