#pragma once
// A request checked against the catalogue: every table, column, relationship, function and
// argument resolved, so the SQL builder only writes names that exist.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/result.hpp"
#include "rest/ast.hpp"
#include "rest/catalogue.hpp"
#include "rest/request.hpp"

namespace nerith::rest {

/// An error meant for the caller, in the shape clients read: {code, message, details, hint}.
struct api_error {
  std::string code;
  std::string message;
  std::string details;          // empty: null
  std::string hint;             // empty: null
  bool details_is_json = false; // details holds a JSON value rather than text
  int status = 0;               // 0: the error table decides
};

api_error from_parse(const parse_error& e);

/// How a child is joined to its parent: pairs of (parent column, child column).
struct relationship {
  const foreign_key* fk = nullptr;
  bool to_one = false;
  std::vector<std::pair<std::string, std::string>> on;
};

struct plan_node;

/// A filter comparison, resolved. `child` >= 0 marks `rel=is.null`-style tests on an embed.
struct plan_condition {
  const column_info* column = nullptr;
  condition cond;
  int child = -1;
};

struct plan_logic {
  logic_node::kind what = logic_node::kind::leaf;
  bool negated = false;
  plan_condition leaf;
  std::vector<plan_logic> children;
};

/// One output of a node's select list.
struct plan_output {
  enum class kind : std::uint8_t { star, column, child } what = kind::column;
  const column_info* column = nullptr;
  std::vector<json_step> path;
  std::string cast;  // a type name known to the catalogue, with `[]` for arrays
  std::string name;  // the output key
  std::size_t child = 0;
};

struct plan_order {
  const column_info* column = nullptr;
  std::vector<json_step> path;
  int child = -1;  // ordering by a to-one child's column
  bool descending = false;
  nulls_order nulls = nulls_order::unspecified;
};

/// One table (or function result) in the read tree, with its embedded children.
struct plan_node {
  const table_info* table = nullptr;
  std::string name;  // output key of an embed
  relationship rel;  // to the parent (embeds only)
  join_kind join = join_kind::left;
  bool spread = false;
  bool shown = true;  // `rel()` embeds only filter
  std::vector<plan_output> outputs;
  std::vector<plan_node> children;
  std::vector<plan_logic> filters;  // combined with AND
  std::vector<plan_order> order;
  std::optional<long> limit;
  std::optional<long> offset;
};

/// The columns and rows of a write.
struct write_spec {
  std::vector<const column_info*> columns;
  std::string rows_json;  // an array for inserts, an object for updates
  bool empty = false;     // nothing to write (an empty array, or `{}` for an update)
  std::vector<const column_info*> conflict;  // upserts
  std::vector<const column_info*> returned_key;  // headers-only: the key for Location
};

struct call_spec {
  const function_info* fn = nullptr;
  bool whole_body = false;         // one unnamed json/jsonb argument gets the body
  std::vector<const function_arg*> args;  // named arguments given
  std::string args_json;           // object with the argument values
};

struct plan {
  action what = action::read;
  bool head = false;
  bool read_only = true;
  bool want_object = false;
  preferences prefs;
  plan_node root;
  write_spec write;
  call_spec call;
  /// Rows cap for the top level (the hosted default is 1000).
  std::optional<long> max_rows;
  /// Function results that are not a table of the schema are described here.
  std::shared_ptr<table_info> result_table;
};

struct plan_options {
  std::optional<long> max_rows = 1000;
};

/// Resolves a parsed request and its body against one catalogue snapshot. The plan points
/// into that snapshot, so the caller keeps the snapshot alive while using the plan.
common::result<plan, api_error> make_plan(const catalogue& cat, api_request req,
                                          const std::string& body, const plan_options& opt = {});

}  // namespace nerith::rest
