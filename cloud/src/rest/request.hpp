#pragma once
// Reading one HTTP request into what it asks of a table or a function: method, target,
// select tree, filters, ordering, paging and preferences. Nothing here touches the database.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/http_types.hpp"
#include "common/result.hpp"
#include "rest/ast.hpp"

namespace nerith::rest {

/// Embedded resources are addressed by their output names from the top: `rel.child`.
using embed_path = std::vector<std::string>;

enum class return_pref : std::uint8_t { minimal, representation, headers_only };
enum class resolution_pref : std::uint8_t { none, merge_duplicates, ignore_duplicates };

/// What the `Prefer` header asked for.
struct preferences {
  return_pref ret = return_pref::minimal;
  bool count = false;          // exact, planned and estimated are all counted exactly
  resolution_pref resolution = resolution_pref::none;
  bool missing_default = false;
  bool rollback = false;       // tx=rollback
  bool strict = false;         // handling=strict
  std::optional<long> max_affected;
  std::vector<std::string> applied;  // echoed in Preference-Applied
};

struct scoped_logic {
  embed_path path;
  logic_node node;
};
struct scoped_order {
  embed_path path;
  std::vector<order_term> terms;
};
struct scoped_paging {
  embed_path path;
  std::optional<long> limit;
  std::optional<long> offset;
};

enum class action : std::uint8_t { read, insert, update, remove, call };

/// One request, parsed.
struct api_request {
  action what = action::read;
  bool head = false;         // HEAD: everything but the body
  bool read_only = true;     // GET and HEAD
  std::string target;        // table, view or function name
  bool select_given = false;
  std::vector<select_item> select;
  std::vector<scoped_logic> filters;
  std::vector<scoped_order> orders;
  std::vector<scoped_paging> paging;
  std::optional<std::vector<std::string>> columns;
  std::optional<std::vector<std::string>> on_conflict;
  /// Parameters of GET/HEAD function calls that are not grammar words: arguments or filters,
  /// which only the function's signature can tell apart.
  std::vector<std::pair<std::string, std::string>> open_params;
  preferences prefs;
  bool want_object = false;  // Accept: application/vnd.pgrst.object+json
  std::optional<long> range_from;
  std::optional<long> range_to;
};

/// Reads the method, path, query and headers. The body is read later, by the planner.
common::result<api_request, parse_error> read_request(const common::http_request& req);

/// `key=value` of a filter parameter (`id=eq.1`, `rel.col=in.(1,2)`, `or=(...)`) into a scoped tree.
common::result<scoped_logic, parse_error> read_filter_param(const std::string& key,
                                                            const std::string& value);

/// The `Prefer` header; an unknown preference is an error only under handling=strict.
common::result<preferences, parse_error> read_preferences(const std::string* header);

}  // namespace nerith::rest
