#pragma once
// One background thread that runs jobs in the order they were posted. The Discord commands
// talk to a socket that may take seconds to answer; they run here so the window's main
// thread never waits on them.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace nerith::host::discord {

class serial_worker {
 public:
  serial_worker();
  /// Finishes the jobs already posted, then joins the thread.
  ~serial_worker();
  serial_worker(const serial_worker&) = delete;
  serial_worker& operator=(const serial_worker&) = delete;

  /// Queues `job`; it runs on the worker thread after every job posted before it.
  void post(std::function<void()> job);

 private:
  void run();

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::function<void()>> m_jobs;
  bool m_stopping = false;
  std::thread m_thread;  // last: starts once the members above exist
};

}  // namespace nerith::host::discord
