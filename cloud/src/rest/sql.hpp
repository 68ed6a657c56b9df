#pragma once
// Turns a plan into one SQL statement. Names come from the catalogue (quoted), values are
// always bound parameters ($1, $2, ...): the request's text never becomes SQL text.
#include <string>
#include <vector>

#include "db/connection.hpp"
#include "rest/plan.hpp"

namespace nerith::rest {

/// The main statement of a request. Unless `bare` is set, it answers one row:
/// (total bigint or NULL, rows bigint, body text or NULL).
struct statement {
  std::string text;
  std::vector<db::param> params;
  /// A write without returned rows (return=minimal): no RETURNING, so row-level SELECT rules
  /// do not apply; the number of rows comes from the command tag.
  bool bare = false;
};

statement build_statement(const plan& p);

/// Appends `name` as a quoted identifier.
void append_ident(std::string& out, std::string_view name);

}  // namespace nerith::rest
