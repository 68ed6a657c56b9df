#pragma once
// Runs one request's statement inside its own transaction, with the caller's role and claims
// set for row-level security. Reads go to the server in one round trip (libpq pipeline);
// writes keep the transaction open until the answer is known to be sendable.
#include <functional>
#include <optional>
#include <string>

#include "common/result.hpp"
#include "db/connection.hpp"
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

/// Runs `st` and hands its outcome to `decide`, which answers whether to commit. Returns the
/// database error when the statement (or the commit) fails.
common::result<common::unit, db::pg_error> run_in_transaction(
    db::connection& conn, const request_settings& settings, const statement& st, bool read_only,
    const std::function<bool(const outcome&)>& decide);

}  // namespace nerith::rest
