#pragma once
// Runs one request's statement inside its own transaction, with the caller's role and claims
// set for row-level security, on the event loop that serves the request. Reads go to the
// server in one round trip (libpq pipeline); writes keep the transaction open until the
// answer is known to be sendable.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "common/result.hpp"
#include "db/connection.hpp"
#include "db/loop_pool.hpp"
#include "rest/response.hpp"
#include "rest/sql.hpp"

namespace nerith::rest {

/// The per-request settings PostgreSQL functions and policies read (auth.uid() and friends).
struct request_settings {
  std::string role;
  std::string claims_json;
  std::string method;
  std::string path;
  std::string headers_json;
};

/// Statements prepared on each pooled connection, keyed by their text. A request shape seen
/// before skips parsing and planning: its values are parameters, so the text repeats.
class statement_cache {
 public:
  /// At most this many statements are kept per connection; past it, statements run unnamed.
  static constexpr std::size_t max_per_connection = 512;

  struct slot {
    std::string name;      // empty: run unnamed
    bool prepare = false;  // not yet prepared on this connection
  };
  slot lookup(PGconn* c, const std::string& text);
  /// The prepare failed (or its connection is gone): forget the name.
  void forget(PGconn* c, const std::string& text);

 private:
  struct per_connection {
    int backend_pid = 0;  // a reused PGconn address with another backend is a new connection
    std::unordered_map<std::string, std::string> names;
  };
  std::mutex m_mutex;
  std::unordered_map<const PGconn*, per_connection> m_connections;
};

using transaction_done = std::function<void(common::result<common::unit, db::pg_error>)>;

/// Runs `st` on the loop's connection and hands its outcome to `decide`, which answers
/// whether to commit; then calls `done`, with the database error when the statement (or the
/// commit) failed. A write whose commit is `settled` beforehand sends its COMMIT (or
/// ROLLBACK) with the statement; `decide` then only shapes the answer. `settings` and `st`
/// must live until `done` runs; `done` never runs inside this call. The connection is given
/// back before `done` runs.
void run_in_transaction(std::shared_ptr<db::loop_lease> conn, statement_cache& cache,
                        const request_settings& settings, const statement& st, bool read_only,
                        std::optional<bool> settled, std::function<bool(const outcome&)> decide,
                        transaction_done done);

}  // namespace nerith::rest
