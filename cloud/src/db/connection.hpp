#pragma once
// One PostgreSQL connection and the results it returns, with every value bound as a
// parameter: request text never becomes SQL text.
#include <libpq-fe.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "common/handle.hpp"
#include "common/result.hpp"

namespace nerith::db {

/// A failed statement or connection, with the server's fields kept for the client.
struct pg_error {
  std::string sqlstate;  // "08006" when the connection itself failed
  std::string message;
  std::string detail;
  std::string hint;
};

/// A statement parameter in text form; nullopt is SQL NULL.
using param = std::optional<std::string>;

using pg_result_ptr = common::handle<PGresult, PQclear>;
using pg_conn_ptr = common::handle<PGconn, PQfinish>;

/// The rows of one statement (text format).
class rows {
 public:
  explicit rows(pg_result_ptr r) : m_r(std::move(r)) {}
  int count() const { return PQntuples(m_r.get()); }
  int columns() const { return PQnfields(m_r.get()); }
  std::string_view column_name(int col) const { return PQfname(m_r.get(), col); }
  bool is_null(int row, int col) const { return PQgetisnull(m_r.get(), row, col) != 0; }
  std::string_view value(int row, int col) const {
    return {PQgetvalue(m_r.get(), row, col),
            static_cast<std::size_t>(PQgetlength(m_r.get(), row, col))};
  }
  /// Rows touched by INSERT/UPDATE/DELETE.
  long affected() const;

 private:
  pg_result_ptr m_r;
};

/// One open connection. Not thread-safe: one user at a time (the pool hands out leases).
class connection {
 public:
  static common::result<connection, pg_error> open(const std::string& conninfo);

  /// Runs one statement with text parameters ($1, $2, ...).
  common::result<rows, pg_error> exec(std::string_view sql, std::span<const param> params = {});
  /// Runs a script of several statements without parameters (migrations, BEGIN/COMMIT).
  common::result<common::unit, pg_error> exec_script(std::string_view sql);

  bool healthy() const { return m_conn && PQstatus(m_conn.get()) == CONNECTION_OK; }
  /// False when the server has closed or is closing this idle connection (a restart, an
  /// idle timeout). Costs one poll() unless the server sent something unprompted.
  bool still_open();
  /// True when the last statement left a transaction open or failed inside one.
  bool in_transaction() const;
  PGconn* native() { return m_conn.get(); }

 private:
  explicit connection(pg_conn_ptr c) : m_conn(std::move(c)) {}
  pg_conn_ptr m_conn;
};

/// True when the database could not be reached or is shutting down or starting up: the
/// request itself may be fine and is worth repeating later, so callers answer 503, not 500.
bool unavailable(const pg_error& e);

/// Turns a failed PGresult (or connection) into a pg_error.
pg_error error_from(const PGresult* r, PGconn* conn);

}  // namespace nerith::db
