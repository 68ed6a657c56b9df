#pragma once
// Row filters of a postgres_changes binding: "column=op.value", for example "user_id=eq.42"
// or "status=in.(draft,final)". Evaluated against the JSON form of a changed row.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace nerith::realtime {

enum class filter_op { eq, neq, lt, lte, gt, gte, in };

struct row_filter {
  std::string column;
  filter_op op = filter_op::eq;
  std::vector<std::string> values;  // one value, or the list of `in`

  /// True when the row (a JSON object) satisfies the filter. A missing column or a null never
  /// matches, like NULL in SQL.
  bool matches(const nlohmann::json& row) const;
};

/// Parses a filter string; an empty string means "no filter" and gives nullopt.
common::result<std::optional<row_filter>, std::string> parse_filter(std::string_view text);

}  // namespace nerith::realtime
