#pragma once
// The URL grammar of table requests: `select=`, filters, `or=`/`and=` trees and `order=`.
// Parsing only: names are not checked here, that is the planner's job.
#include <string_view>
#include <vector>

#include "common/result.hpp"
#include "rest/ast.hpp"

namespace nerith::rest {

/// Nesting limits keep hostile requests from recursing deeply.
inline constexpr int max_logic_depth = 16;
inline constexpr int max_embed_depth = 16;
/// Elements accepted in one `in.(...)` list or quantified list.
inline constexpr std::size_t max_list_items = 10000;

common::result<std::vector<select_item>, parse_error> parse_select(std::string_view text);

/// The value of a filter parameter (`eq.5`, `not.in.(1,2)`, `fts(english).cat`); the column is
/// taken from the parameter's key and set by the caller.
common::result<condition, parse_error> parse_filter(std::string_view text);

/// The value of `or=` / `and=` (`(a.eq.1,and(b.gt.2,c.is.null))`), combined with `any_of` or
/// `all_of` as the key says.
common::result<logic_node, parse_error> parse_logic(std::string_view text, bool any_of,
                                                    bool negated);

common::result<std::vector<order_term>, parse_error> parse_order(std::string_view text);

/// A column name with an optional JSON path, as used in filter keys.
common::result<field, parse_error> parse_field(std::string_view text);

/// A comma-separated list of column names (`columns=`, `on_conflict=`), names possibly quoted.
common::result<std::vector<std::string>, parse_error> parse_name_list(std::string_view text,
                                                                      std::string_view what);

}  // namespace nerith::rest
