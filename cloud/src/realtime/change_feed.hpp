#pragma once
// The thread that LISTENs for captured row changes and hands them to the hub. It keeps one
// connection of its own; when PostgreSQL goes away it retries until it is back, then reads
// everything captured meanwhile, so subscriptions simply resume.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace nerith::realtime {

class hub;

class change_feed {
 public:
  change_feed(hub& owner, std::string conninfo);
  ~change_feed();
  change_feed(const change_feed&) = delete;
  change_feed& operator=(const change_feed&) = delete;

 private:
  void run();
  hub& m_hub;
  std::string m_conninfo;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

}  // namespace nerith::realtime
