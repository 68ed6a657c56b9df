#pragma once
// A small fixed-size pool of connections shared by the request handlers.
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "db/connection.hpp"

namespace nerith::db {

class pool;

/// A connection borrowed from the pool; returned when the lease ends. A connection
/// left inside a transaction or broken is dropped instead, so the next user starts clean.
class lease {
 public:
  lease(pool* owner, std::unique_ptr<connection> c) : m_owner(owner), m_conn(std::move(c)) {}
  lease(lease&&) noexcept = default;
  lease& operator=(lease&&) noexcept = delete;
  lease(const lease&) = delete;
  ~lease();
  connection& operator*() { return *m_conn; }
  connection* operator->() { return m_conn.get(); }

 private:
  pool* m_owner;
  std::unique_ptr<connection> m_conn;
};

class pool {
 public:
  pool(std::string conninfo, std::size_t size) : m_conninfo(std::move(conninfo)), m_size(size) {}
  /// Waits for a free connection, opening a new one (or reopening a broken one) as needed.
  common::result<lease, pg_error> acquire();
  const std::string& conninfo() const { return m_conninfo; }

 private:
  friend class lease;
  void give_back(std::unique_ptr<connection> c);

  std::string m_conninfo;
  std::size_t m_size;
  std::mutex m_mutex;
  std::condition_variable m_freed;
  std::vector<std::unique_ptr<connection>> m_idle;
  std::size_t m_open = 0;
};

}  // namespace nerith::db
