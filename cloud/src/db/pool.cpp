#include "db/pool.hpp"

namespace nerith::db {

lease::~lease() {
  if (m_owner != nullptr && m_conn) m_owner->give_back(std::move(m_conn));
}

common::result<lease, pg_error> pool::acquire() {
  {
    std::unique_lock lock(m_mutex);
    while (true) {
      m_freed.wait(lock, [&] { return !m_idle.empty() || m_open < m_size; });
      if (m_idle.empty()) break;
      auto c = std::move(m_idle.back());
      m_idle.pop_back();
      // After a database restart every idle connection is dead; finding out here, instead
      // of failing the caller's first statement, makes the restart invisible to requests.
      if (c->still_open()) return lease(this, std::move(c));
      --m_open;
    }
    ++m_open;  // reserve the slot before connecting outside the lock
  }
  auto opened = connection::open(m_conninfo);
  if (!opened) {
    std::lock_guard lock(m_mutex);
    --m_open;
    m_freed.notify_one();
    return common::fail(opened.error());
  }
  return lease(this, std::make_unique<connection>(std::move(opened).value()));
}

void pool::give_back(std::unique_ptr<connection> c) {
  // A broken connection or one still inside a transaction must not reach the next request.
  if (c->healthy() && c->in_transaction()) (void)c->exec_script("ROLLBACK");
  std::lock_guard lock(m_mutex);
  if (c->healthy() && !c->in_transaction()) {
    m_idle.push_back(std::move(c));
  } else {
    --m_open;
  }
  m_freed.notify_one();
}

}  // namespace nerith::db
