#pragma once
// The parsed shape of a table request: what the caller asked for, before anything is checked
// against the database. Pure data, so the grammar can be tested (and fuzzed) without PostgreSQL.
#include <cstdint>
#include <string>
#include <vector>

namespace nerith::rest {

/// One step of a JSON path: `->key` (json) or `->>key` (text).
struct json_step {
  bool as_text = false;
  std::string key;
  bool operator==(const json_step&) const = default;
};

/// A column, possibly followed by a JSON path (`data->a->>b`).
struct field {
  std::string name;
  std::vector<json_step> path;
  bool operator==(const field&) const = default;
};

enum class join_kind : std::uint8_t { left, inner };

/// One entry of `select=`: `*`, a column (`alias:col->x::type`) or an embedded relation
/// (`alias:rel!hint!inner(children)`, `...rel(children)`).
struct select_item {
  enum class kind : std::uint8_t { star, column, embed } what = kind::column;
  field col;                       // column items
  std::string alias;               // empty: the column or relation name
  std::string cast;                // column items: `::type`
  std::string relation;            // embed items
  std::vector<std::string> hints;  // embed items: foreign key or column names after `!`
  join_kind join = join_kind::left;
  bool spread = false;              // `...rel(...)`: the child's columns join the parent's
  std::vector<select_item> children;  // embed items
};

enum class filter_op : std::uint8_t {
  eq, neq, gt, gte, lt, lte, like, ilike, match, imatch, is, isdistinct, in,
  cs, cd, ov, sl, sr, nxl, nxr, adj, fts, plfts, phfts, wfts
};

/// `op(any).{a,b}` / `op(all).{a,b}` compare against each element of a list.
enum class quantifier : std::uint8_t { none, any, all };

/// One comparison: `col=not.op(mod).value`.
struct condition {
  field col;
  bool negated = false;
  filter_op op = filter_op::eq;
  quantifier quant = quantifier::none;
  std::string value;               // single-valued operators (and `is`: null|not_null|true|false|unknown)
  std::vector<std::string> list;   // `in` and quantified operators
  std::string fts_config;          // `fts(config)`
  /// `rel=is.null` / `rel=not.is.null` name an embedded relation rather than a column.
  bool on_relation = false;
};

/// A filter tree: a comparison, or `and(...)` / `or(...)`, each possibly negated.
struct logic_node {
  enum class kind : std::uint8_t { leaf, all_of, any_of } what = kind::leaf;
  bool negated = false;
  condition leaf;
  std::vector<logic_node> children;
};

enum class nulls_order : std::uint8_t { unspecified, first, last };

/// One `order=` term; `relation(col)` orders a parent by a to-one child's column.
struct order_term {
  std::string relation;
  field col;
  bool descending = false;
  nulls_order nulls = nulls_order::unspecified;
};

/// An error found while reading the request, before the database is asked anything.
struct parse_error {
  std::string code;     // "PGRST100" ...
  std::string message;
  std::string details;  // empty: null
  std::string hint;     // empty: null
};

}  // namespace nerith::rest
