#include "db/loop_pool.hpp"

#include <boost/asio/post.hpp>
#include <chrono>

namespace nerith::db {

namespace {
constexpr auto k_fresh_for = std::chrono::milliseconds(250);
}  // namespace

loop_lease::~loop_lease() {
  if (m_conn) m_owner.give_back(std::move(m_conn));
}

loop_pool::loop_pool(boost::asio::execution_context& ctx)
    : boost::asio::execution_context::service(ctx),
      m_io(static_cast<boost::asio::io_context&>(ctx)) {}

loop_pool& loop_pool::of(boost::asio::io_context& ctx, const std::string& conninfo,
                         std::size_t size) {
  auto& p = boost::asio::use_service<loop_pool>(ctx);
  if (p.m_size == 0) {
    p.m_conninfo = conninfo;
    p.m_size = size == 0 ? 1 : size;
  }
  return p;
}

void loop_pool::shutdown() {
  m_closed = true;
  m_idle.clear();
  m_waiting.clear();
}

void loop_pool::acquire(handler h) {
  if (!m_waiting.empty() || (m_idle.empty() && m_open >= m_size)) {
    m_waiting.push_back(std::move(h));
    return;
  }
  serve(std::move(h));
}

void loop_pool::serve(handler h) {
  while (!m_idle.empty()) {
    auto c = std::move(m_idle.back());
    m_idle.pop_back();
    // After a database restart every idle connection is dead; finding out here, instead
    // of failing the caller's first statement, makes the restart invisible to requests. A
    // connection that answered within the last moment is taken as it is: asking costs a
    // system call, and on a busy loop every connection has just answered.
    const bool fresh = std::chrono::steady_clock::now() - c->last_answer() < k_fresh_for;
    if (fresh || c->plain().still_open())
      return h(std::make_shared<loop_lease>(*this, std::move(c)));
    --m_open;
  }
  if (m_open >= m_size) {
    // Another request took the connection this one was woken for: wait for the next.
    m_waiting.push_front(std::move(h));
    return;
  }
  ++m_open;
  auto opened = connection::open(m_conninfo);
  if (opened) {
    auto adopted = async_connection::adopt(m_io.get_executor(), std::move(opened).value());
    if (adopted) return h(std::make_shared<loop_lease>(*this, std::move(adopted).value()));
    --m_open;
    return h(common::fail(adopted.error()));
  }
  --m_open;
  h(common::fail(opened.error()));
}

void loop_pool::give_back(std::unique_ptr<async_connection> c) {
  if (m_closed) return;
  // A broken connection or one still inside a transaction must not reach the next request.
  const bool reusable = c->plain().healthy() && !c->plain().in_transaction();
  if (!reusable) {
    --m_open;
    c.reset();
  }
  if (m_waiting.empty()) {
    if (c) m_idle.push_back(std::move(c));
    return;
  }
  handler next = std::move(m_waiting.front());
  m_waiting.pop_front();
  // Served from the loop, not from inside the finishing request's call chain. The
  // connection goes to the request that waited longest, not to whichever comes next.
  auto handed = std::make_shared<std::unique_ptr<async_connection>>(std::move(c));
  boost::asio::post(m_io, [this, next = std::move(next), handed]() mutable {
    if (m_closed) return;
    if (!*handed) return serve(std::move(next));
    next(std::make_shared<loop_lease>(*this, std::move(*handed)));
  });
}

}  // namespace nerith::db
