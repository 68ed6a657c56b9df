#include "worker.hpp"

namespace nerith::host::discord {

serial_worker::serial_worker() : m_thread([this] { run(); }) {}

serial_worker::~serial_worker() {
  {
    std::lock_guard guard(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  m_thread.join();
}

void serial_worker::post(std::function<void()> job) {
  {
    std::lock_guard guard(m_mutex);
    m_jobs.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void serial_worker::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock guard(m_mutex);
      m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
      if (m_jobs.empty()) return;  // stopping, and nothing left to do
      job = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    // A job that throws must not take the thread (and every later command) with it.
    try {
      job();
    } catch (...) {
    }
  }
}

}  // namespace nerith::host::discord
