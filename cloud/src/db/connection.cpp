#include "db/connection.hpp"

#include <poll.h>

#include <cstdlib>
#include <vector>

namespace nerith::db {

namespace {
std::string field(const PGresult* r, int code) {
  const char* v = r != nullptr ? PQresultErrorField(r, code) : nullptr;
  return v != nullptr ? v : "";
}
}  // namespace

pg_error error_from(const PGresult* r, PGconn* conn) {
  pg_error e;
  e.sqlstate = field(r, PG_DIAG_SQLSTATE);
  e.message = field(r, PG_DIAG_MESSAGE_PRIMARY);
  e.detail = field(r, PG_DIAG_MESSAGE_DETAIL);
  e.hint = field(r, PG_DIAG_MESSAGE_HINT);
  if (e.message.empty() && conn != nullptr) e.message = PQerrorMessage(conn);
  // A lost connection carries no SQLSTATE; report it as a connection failure.
  if (e.sqlstate.empty()) e.sqlstate = "08006";
  while (!e.message.empty() && (e.message.back() == '\n' || e.message.back() == ' ')) {
    e.message.pop_back();
  }
  return e;
}

bool unavailable(const pg_error& e) {
  const std::string_view s = e.sqlstate;
  // 08: connection exceptions; 57P01-57P03: shutdown, crash shutdown, not accepting yet;
  // 53300: every connection slot taken.
  return s.starts_with("08") || s == "57P01" || s == "57P02" || s == "57P03" || s == "53300";
}

long rows::affected() const {
  const char* n = PQcmdTuples(m_r.get());
  return (n != nullptr && *n != '\0') ? std::strtol(n, nullptr, 10) : 0;
}

common::result<connection, pg_error> connection::open(const std::string& conninfo) {
  pg_conn_ptr c(PQconnectdb(conninfo.c_str()));
  if (!c || PQstatus(c.get()) != CONNECTION_OK) {
    return common::fail(pg_error{"08006", c ? PQerrorMessage(c.get()) : "out of memory", "", ""});
  }
  return connection(std::move(c));
}

common::result<rows, pg_error> connection::exec(std::string_view sql,
                                                std::span<const param> params) {
  std::string text(sql);
  std::vector<const char*> values;
  std::vector<int> lengths;
  values.reserve(params.size());
  lengths.reserve(params.size());
  for (const param& p : params) {
    values.push_back(p ? p->c_str() : nullptr);
    lengths.push_back(p ? static_cast<int>(p->size()) : 0);
  }
  pg_result_ptr r(PQexecParams(m_conn.get(), text.c_str(), static_cast<int>(params.size()), nullptr,
                               values.data(), lengths.data(), nullptr, 0));
  const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    return common::fail(error_from(r.get(), m_conn.get()));
  }
  return rows(std::move(r));
}

common::result<common::unit, pg_error> connection::exec_script(std::string_view sql) {
  std::string text(sql);
  pg_result_ptr r(PQexec(m_conn.get(), text.c_str()));
  const auto status = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_EMPTY_QUERY) {
    return common::fail(error_from(r.get(), m_conn.get()));
  }
  return common::unit{};
}

bool connection::still_open() {
  if (!healthy()) return false;
  // An idle connection has nothing to read. Something readable means the server spoke
  // unprompted: usually a termination notice before it closes the socket (a restart).
  pollfd p{PQsocket(m_conn.get()), POLLIN, 0};
  if (::poll(&p, 1, 0) == 0) return true;
  if (PQconsumeInput(m_conn.get()) == 0) return false;
  while (PGnotify* n = PQnotifies(m_conn.get())) PQfreemem(n);
  // Harmless chatter (a notice, a parameter change) leaves a working connection; a round
  // trip tells the two apart.
  pg_result_ptr r(PQexec(m_conn.get(), "select 1"));
  return healthy() && r && PQresultStatus(r.get()) == PGRES_TUPLES_OK;
}

bool connection::in_transaction() const {
  const auto s = PQtransactionStatus(m_conn.get());
  return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

}  // namespace nerith::db
