#include "child_process.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif

#include <cerrno>
#include <cstring>
#include <future>

namespace nerith::host {
namespace {

exit_status status_of(int raw) {
  if (WIFSIGNALED(raw)) return {true, WTERMSIG(raw)};
  return {false, WIFEXITED(raw) ? WEXITSTATUS(raw) : -1};
}

/// Closes every descriptor from `first` up, except `keep`. close_range does it in one call
/// whatever the limit; a kernel without it (before 5.9) gets the loop up to the soft limit.
/// Async-signal-safe: it runs between fork and exec.
void close_descriptors_from(int first, int keep) {
#if defined(__linux__) && defined(SYS_close_range)
  const auto range = [](unsigned from, unsigned to) {
    return from > to ? 0L : ::syscall(SYS_close_range, from, to, 0U);
  };
  const unsigned k = static_cast<unsigned>(keep);
  if (keep < first) {
    if (range(static_cast<unsigned>(first), ~0U) == 0) return;
  } else if (range(static_cast<unsigned>(first), k - 1) == 0 && range(k + 1, ~0U) == 0) {
    return;
  }
#endif
  rlimit limit{};
  long top = 1024;
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    top = static_cast<long>(limit.rlim_cur);
  for (long fd = first; fd < top; ++fd) {
    if (fd != keep) ::close(static_cast<int>(fd));
  }
}

/// Only async-signal-safe calls happen between fork and exec: the host has threads (WebKit's,
/// GLib's), and any lock one of them held at the fork stays held forever in the child.
[[noreturn]] void exec_child(const std::vector<char*>& argv, int log_fd, int report_fd,
                             int stop_signal, pid_t parent) {
#ifdef __linux__
  ::prctl(PR_SET_PDEATHSIG, stop_signal);
  // The parent may have died before the line above took effect.
  if (::getppid() != parent) ::_exit(127);
#else
  (void)stop_signal;
  (void)parent;
#endif
  // Its own process group: a Ctrl-C meant for a terminal's foreground job reaches the host,
  // which then stops the children in order (cloud first, then the database).
  ::setpgid(0, 0);
  const int null_fd = ::open("/dev/null", O_RDWR);
  if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
  const int out = log_fd >= 0 ? log_fd : null_fd;
  if (out >= 0) {
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
  }
  // Descriptors the toolkit opened without close-on-exec would otherwise leak into a database
  // server that runs for hours, whatever their number. The report pipe is close-on-exec and is
  // kept for exec's answer.
  close_descriptors_from(3, report_fd);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execv(argv[0], argv.data());
  const int err = errno;
  [[maybe_unused]] auto n = ::write(report_fd, &err, sizeof err);
  ::_exit(127);
}

}  // namespace

std::string exit_status::describe() const {
  if (signalled) {
    const char* name = ::strsignal(code);
    return "killed by signal " + std::to_string(code) +
           (name != nullptr ? std::string(" (") + name + ")" : "");
  }
  return "exited with status " + std::to_string(code);
}

result<child_process> child_process::spawn(const spawn_spec& spec) {
  if (spec.argv.empty() || spec.argv[0].empty() || spec.argv[0][0] != '/') {
    return fail(std::string("a child program is named by its absolute path"));
  }
  int log_fd = -1;
  if (!spec.log.empty()) {
    log_fd = ::open(spec.log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log_fd < 0)
      return fail("cannot open the log " + spec.log.string() + ": " + std::strerror(errno));
  }
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) {
    const std::string why = std::strerror(errno);
    if (log_fd >= 0) ::close(log_fd);
    return fail("cannot start " + spec.argv[0] + ": " + why);
  }
  // Built before the fork: the child may not allocate.
  std::vector<std::string> args = spec.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) exec_child(argv, log_fd, report[1], spec.stop_signal, parent);
  const int fork_errno = errno;
  ::close(report[1]);
  if (log_fd >= 0) ::close(log_fd);
  if (pid < 0) {
    ::close(report[0]);
    return fail("cannot start " + spec.argv[0] + ": " + std::strerror(fork_errno));
  }
  int child_errno = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &child_errno, sizeof child_errno);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  child_process child(pid, spec.stop_signal);
  if (n == static_cast<ssize_t>(sizeof child_errno)) {
    child.wait_for(std::chrono::seconds(5));
    return fail("cannot start " + spec.argv[0] + ": " + std::strerror(child_errno));
  }
  return child;
}

child_process::child_process(child_process&& other) noexcept
    : m_pid(other.m_pid), m_stop_signal(other.m_stop_signal), m_status(other.m_status) {
  other.m_pid = -1;
}

child_process& child_process::operator=(child_process&& other) noexcept {
  if (this != &other) {
    if (m_pid > 0 && !m_status) stop(std::chrono::seconds(5));
    m_pid = other.m_pid;
    m_stop_signal = other.m_stop_signal;
    m_status = other.m_status;
    other.m_pid = -1;
  }
  return *this;
}

child_process::~child_process() {
  if (m_pid > 0 && !m_status) stop(std::chrono::seconds(5));
}

std::optional<exit_status> child_process::try_wait() {
  if (m_status || m_pid <= 0) return m_status;
  int raw = 0;
  pid_t r;
  do {
    r = ::waitpid(m_pid, &raw, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == m_pid) {
    m_status = status_of(raw);
  } else if (r < 0) {
    // Someone else reaped it (ECHILD): it is gone all the same, with an unknown status.
    m_status = exit_status{false, -1};
  }
  return m_status;
}

std::optional<exit_status> child_process::wait_for(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (auto s = try_wait()) return s;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

exit_status child_process::stop(std::chrono::milliseconds grace) {
  if (auto s = try_wait()) return *s;
  ::kill(m_pid, m_stop_signal);
  if (auto s = wait_for(grace)) return *s;
  ::kill(m_pid, SIGKILL);
  // SIGKILL cannot be refused; the wait only covers the kernel tearing it down.
  if (auto s = wait_for(std::chrono::seconds(30))) return *s;
  return exit_status{true, SIGKILL};
}

// --- kept_process -------------------------------------------------------------------------

kept_process::kept_process(std::function<spawn_spec()> make_spec, restart_policy policy,
                           exit_listener on_exit, give_up_listener on_give_up)
    : m_make_spec(std::move(make_spec)),
      m_policy(policy),
      m_on_exit(std::move(on_exit)),
      m_on_give_up(std::move(on_give_up)) {}

kept_process::~kept_process() {
  stop();
}

result<unit> kept_process::start() {
  std::promise<result<unit>> first;
  auto answer = first.get_future();
  m_thread = std::thread([this, &first] {
    auto child = child_process::spawn(m_make_spec());
    if (!child) {
      first.set_value(fail(child.error()));
      return;
    }
    {
      std::lock_guard lock(m_mutex);
      m_starts = 1;
      m_pid = child->pid();
    }
    first.set_value(unit{});
    keep(std::move(child.value()));
  });
  auto r = answer.get();
  if (!r) {
    m_thread.join();
  }
  return r;
}

void kept_process::keep(std::optional<child_process> child) {
  auto delay = m_policy.first_delay;
  bool first_run = true;
  int quick_deaths = 0;
  while (true) {
    const auto started_at = std::chrono::steady_clock::now();
    std::optional<exit_status> ended;
    bool bounced = false;
    // Polled rather than a blocking waitpid, so a stop request is seen within a moment and the
    // child is stopped by the same thread that started it.
    while (true) {
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(100),
                           [this] { return m_stopping || m_bounce; });
        if (m_stopping) {
          lock.unlock();
          child->stop(m_grace);
          std::lock_guard again(m_mutex);
          m_pid = -1;
          m_changed.notify_all();
          return;
        }
        bounced = m_bounce;
        m_bounce = false;
      }
      if (bounced) {
        ended = child->stop(m_grace);
        break;
      }
      if ((ended = child->try_wait())) break;
    }
    {
      std::lock_guard lock(m_mutex);
      m_pid = -1;
      if (first_run) m_first_exit = ended;
      m_changed.notify_all();
    }
    first_run = false;
    if (m_on_exit && !bounced) m_on_exit(*ended);

    const bool healthy = std::chrono::steady_clock::now() - started_at >= m_policy.healthy_after;
    if (healthy || bounced) delay = m_policy.first_delay;
    quick_deaths = healthy || bounced ? 0 : quick_deaths + 1;
    if (m_policy.give_up_after > 0 && quick_deaths >= m_policy.give_up_after) {
      if (m_on_give_up) m_on_give_up(*ended, quick_deaths);
      return;
    }
    const auto wait = bounced ? std::chrono::milliseconds(0) : delay;
    if (!bounced) delay = std::min(delay * 2, m_policy.max_delay);
    while (true) {
      {
        std::unique_lock lock(m_mutex);
        if (m_changed.wait_for(lock, wait, [this] { return m_stopping; })) return;
      }
      auto next = child_process::spawn(m_make_spec());
      if (next) {
        std::lock_guard lock(m_mutex);
        ++m_starts;
        m_bounce = false;  // the fresh child is what a pending bounce asked for
        m_pid = next->pid();
        child.emplace(std::move(next.value()));
        m_changed.notify_all();
        break;
      }
      // The program vanished (an update half-way, a removed package): keep trying at the
      // longest delay rather than spinning.
      std::unique_lock lock(m_mutex);
      if (m_changed.wait_for(lock, m_policy.max_delay, [this] { return m_stopping; })) return;
    }
  }
}

std::optional<exit_status> kept_process::first_exit_within(std::chrono::milliseconds limit) {
  std::unique_lock lock(m_mutex);
  m_changed.wait_for(lock, limit, [this] { return m_first_exit.has_value(); });
  return m_first_exit;
}

void kept_process::bounce() {
  std::lock_guard lock(m_mutex);
  m_bounce = true;
  m_changed.notify_all();
}

void kept_process::stop(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_grace = grace;
    m_changed.notify_all();
  }
  if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) m_thread.join();
}

int kept_process::starts() const {
  std::lock_guard lock(m_mutex);
  return m_starts;
}

pid_t kept_process::pid() const {
  std::lock_guard lock(m_mutex);
  return m_pid;
}

}  // namespace nerith::host
