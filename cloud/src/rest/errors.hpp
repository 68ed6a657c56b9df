#pragma once
// The one table that turns failures into HTTP answers: PostgreSQL SQLSTATEs and our own
// request errors, each with a status and the {code, message, details, hint} body clients read.
#include <string_view>

#include "common/http_types.hpp"
#include "db/connection.hpp"
#include "rest/plan.hpp"

namespace nerith::rest {

/// Status for a SQLSTATE. Lack of privilege means "log in" to an anonymous caller (401) and
/// "not allowed" to a signed-in one (403).
int status_for_sqlstate(std::string_view sqlstate, bool anonymous);

/// Status for an error of our own (`PGRSTnnn`); falls back to the SQLSTATE table.
int status_for_code(std::string_view code, bool anonymous);

api_error from_pg(const db::pg_error& e);

/// The complete error response.
common::http_response error_response(const api_error& e, bool anonymous);

}  // namespace nerith::rest
