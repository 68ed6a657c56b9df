#include "db/async_connection.hpp"

#include <boost/asio/post.hpp>

namespace nerith::db {

namespace {

pg_error broken(PGconn* c) {
  std::string why = c != nullptr ? PQerrorMessage(c) : "no connection";
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  return pg_error{"08006", why.empty() ? "the database connection was lost" : why, "", ""};
}

bool send(PGconn* c, const pipeline_step& s) {
  const int n = static_cast<int>(s.values.size());
  if (s.what == pipeline_step::kind::prepare) {
    return PQsendPrepare(c, s.name.c_str(), s.text->c_str(), n, nullptr) == 1;
  }
  if (!s.name.empty()) {
    return PQsendQueryPrepared(c, s.name.c_str(), n, s.values.data(), s.lengths.data(), nullptr,
                               0) == 1;
  }
  return PQsendQueryParams(c, s.text->c_str(), n, nullptr, s.values.data(), s.lengths.data(),
                           nullptr, 0) == 1;
}

}  // namespace

common::result<std::unique_ptr<async_connection>, pg_error> async_connection::adopt(
    boost::asio::any_io_executor ex, connection c) {
  if (!c.healthy() || PQsetnonblocking(c.native(), 1) != 0) return common::fail(broken(c.native()));
  return std::unique_ptr<async_connection>(new async_connection(std::move(ex), std::move(c)));
}

async_connection::async_connection(boost::asio::any_io_executor ex, connection c)
    : m_conn(std::move(c)), m_socket(std::move(ex), PQsocket(m_conn.native())) {}

async_connection::~async_connection() {
  *m_alive = false;
  // libpq owns the socket and closes it; the loop only forgets it.
  boost::system::error_code ignored;
  m_socket.cancel(ignored);
  (void)m_socket.release();
}

void async_connection::run(std::vector<pipeline_step> steps, handler done) {
  m_steps = std::move(steps);
  m_done = std::move(done);
  m_answer = pipeline_answer{};
  m_step = 0;
  m_have_step_result = false;
  PGconn* c = native();
  bool sent = PQenterPipelineMode(c) == 1;
  for (const auto& s : m_steps) sent = sent && send(c, s);
  sent = sent && PQpipelineSync(c) == 1;
  if (!sent) {
    (void)PQexitPipelineMode(c);
    // Never from inside run(): the caller may still be setting up around this call.
    boost::asio::post(m_socket.get_executor(), [this, alive = m_alive] {
      if (*alive) fail_connection();
    });
    return;
  }
  flush();
}

void async_connection::flush() {
  const int f = PQflush(native());
  if (f < 0) return fail_connection();
  if (f == 0) return wait(boost::asio::posix::stream_descriptor::wait_read);
  // A large statement (a long chapter) did not fit the socket buffer: send the rest when
  // there is room. Reading meanwhile keeps the server from stalling on its own output.
  m_socket.async_wait(boost::asio::posix::stream_descriptor::wait_write,
                      [this, alive = m_alive](const boost::system::error_code& ec) {
                        if (!*alive) return;
                        if (ec) return fail_connection();
                        if (PQconsumeInput(native()) != 1) return fail_connection();
                        flush();
                      });
}

void async_connection::wait(boost::asio::posix::stream_descriptor::wait_type what) {
  m_socket.async_wait(what, [this, alive = m_alive](const boost::system::error_code& ec) {
    if (!*alive) return;
    if (ec) return fail_connection();
    if (PQconsumeInput(native()) != 1) return fail_connection();
    read();
  });
}

void async_connection::read() {
  PGconn* c = native();
  while (true) {
    if (PQisBusy(c) == 1) return wait(boost::asio::posix::stream_descriptor::wait_read);
    PGresult* raw = PQgetResult(c);
    if (raw == nullptr) {
      // The end of one step's results. A null before any result means libpq has nothing
      // queued, which only a lost connection explains.
      if (!m_have_step_result) return fail_connection();
      ++m_step;
      m_have_step_result = false;
      continue;
    }
    pg_result_ptr r(raw);
    const auto status = PQresultStatus(r.get());
    if (status == PGRES_PIPELINE_SYNC) {
      if (m_answer.results.size() != m_steps.size() || PQexitPipelineMode(c) != 1)
        return fail_connection();
      m_last_answer = std::chrono::steady_clock::now();
      return finish(std::move(m_answer));
    }
    if (m_have_step_result) continue;  // a step's extra results are not used
    if (m_step >= m_steps.size()) return fail_connection();
    if (status == PGRES_FATAL_ERROR && !m_answer.error) m_answer.error = error_from(r.get(), c);
    m_answer.results.push_back(std::move(r));
    m_have_step_result = true;
    if (PQstatus(c) != CONNECTION_OK) return fail_connection();
  }
}

void async_connection::fail_connection() {
  finish(common::fail(broken(native())));
}

void async_connection::finish(common::result<pipeline_answer, pg_error> outcome) {
  handler done = std::move(m_done);
  m_done = nullptr;
  m_steps.clear();
  if (done) done(std::move(outcome));
}

}  // namespace nerith::db
