#pragma once
// Shapes what the statement returned into the HTTP answer: status, Content-Range, the body as
// an array or a single object, Location and Preference-Applied.
#include <optional>
#include <string>

#include "common/http_types.hpp"
#include "rest/plan.hpp"

namespace nerith::rest {

/// What the main statement produced.
struct outcome {
  std::optional<long> total;        // Prefer: count=...
  long rows = 0;                    // rows returned or written
  std::optional<std::string> body;  // a JSON array (or value, for scalar functions)
};

struct shaped {
  common::http_response response;
  /// False when the answer is an error, so a write must not be kept.
  bool commit = true;
};

shaped shape_response(const plan& p, const outcome& o, bool anonymous);

/// For a write whose answer cannot turn into an error whatever the statement returns (no
/// single object asked for, no strict row limit), whether it will be kept: known before the
/// statement runs, so its COMMIT (or ROLLBACK) can go in the same round trip. nullopt when
/// only the outcome can tell.
std::optional<bool> commit_in_advance(const plan& p);

/// `[x]` -> `x`; the body of a single-object answer.
std::string unwrap_single(const std::string& array_json);

}  // namespace nerith::rest
