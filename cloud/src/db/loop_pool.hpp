#pragma once
// The database connections of one event loop. Each HTTP loop thread has its own pool, used
// only from that thread, so handing a connection out or back takes no lock and wakes no
// other thread. It lives as a service of the loop's io_context, so it is shut down with the
// loop, before the sockets' reactor, whatever order the owners are destroyed in.
#include <boost/asio/execution_context.hpp>
#include <boost/asio/io_context.hpp>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db/async_connection.hpp"

namespace nerith::db {

class loop_pool;

/// A connection borrowed from a loop's pool, given back when the last copy goes. One still
/// inside a transaction, or broken, is closed instead.
class loop_lease {
 public:
  loop_lease(loop_pool& owner, std::unique_ptr<async_connection> c)
      : m_owner(owner), m_conn(std::move(c)) {}
  ~loop_lease();
  loop_lease(const loop_lease&) = delete;
  loop_lease& operator=(const loop_lease&) = delete;
  async_connection& operator*() { return *m_conn; }
  async_connection* operator->() { return m_conn.get(); }

 private:
  loop_pool& m_owner;
  std::unique_ptr<async_connection> m_conn;
};

class loop_pool : public boost::asio::execution_context::service {
 public:
  using key_type = loop_pool;
  static inline boost::asio::execution_context::id id;
  using handler = std::function<void(common::result<std::shared_ptr<loop_lease>, pg_error>)>;

  explicit loop_pool(boost::asio::execution_context& ctx);
  /// The pool of the loop `ctx` runs on, made on first use. Call it on that loop's thread.
  static loop_pool& of(boost::asio::io_context& ctx, const std::string& conninfo, std::size_t size);

  /// Calls `h` on the loop with a connection: at once if one is idle or may be opened, else
  /// when one is given back. Opening one is the only blocking step (a local connect).
  void acquire(handler h);

 private:
  friend class loop_lease;
  void shutdown() override;
  void give_back(std::unique_ptr<async_connection> c);
  void serve(handler h);

  boost::asio::io_context& m_io;
  std::string m_conninfo;
  std::size_t m_size = 0;
  std::size_t m_open = 0;
  bool m_closed = false;
  std::vector<std::unique_ptr<async_connection>> m_idle;
  std::deque<handler> m_waiting;
};

}  // namespace nerith::db
