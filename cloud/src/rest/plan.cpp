/*
 * Turns a parsed API request into a plan whose tables, columns, types and functions have been
 * looked up in the catalogue, or into an API error. make_plan settles the root table first,
 * directly or through plan_call, then build_outputs grows the tree of embedded children and the
 * body of a write is planned. Filters, orders and paging come after that, because they find their
 * nodes by name in the finished tree. The first failure ends planning. The plan keeps raw pointers
 * obtained from the catalogue, so what they point to must stay valid as long as the plan is used.
 */
#include "rest/plan.hpp"

#include <algorithm>
#include <cctype>
#include <nlohmann/json.hpp>
#include <set>

#include "rest/json_shape.hpp"

namespace nerith::rest {

namespace {

using common::fail;
using json = nlohmann::json;
using unit_result = common::result<common::unit, api_error>;

// Details and hint may be left out. Callers that need more, such as a status or details that are
// JSON, set those fields on the returned value.
api_error err(std::string code, std::string message, std::string details = {},
              std::string hint = {}) {
  return api_error{std::move(code), std::move(message), std::move(details), std::move(hint), false};
}

api_error no_column(const std::string& table, const std::string& column) {
  // The same words PostgreSQL uses, so callers that look for "does not exist" keep working.
  return err("42703", "column " + table + "." + column + " does not exist");
}

// Serves the columns of a write body or `columns=`. Reads, filters and conflict targets go through
// no_column instead, so the same kind of miss carries PGRST204 here and 42703 there.
api_error no_write_column(const std::string& table, const std::string& column) {
  return err("PGRST204",
             "Could not find the '" + column + "' column of '" + table + "' in the schema cache");
}

/// Output keys chosen by the caller (aliases, JSON path keys) are the one piece of request text
/// that names something in the statement: a column alias, always quoted. They are held to
/// identifier characters (letters, digits, `_`, `$`, `-`, and any non-ASCII letter) so even
/// quoted they can carry no syntax, and to 63 bytes, past which PostgreSQL would cut them.
bool valid_output_name(const std::string& n) {
  // The size is in bytes, not letters: 32 two-byte letters make 64 bytes and are refused.
  if (n.empty() || n.size() > 63) return false;
  return std::all_of(n.begin(), n.end(), [](char c) {
    // isalnum is undefined for negative values, which a plain char can hold for bytes from 0x80
    // up.
    const auto u = static_cast<unsigned char>(c);
    // Bytes of a multi-byte UTF-8 letter are accepted one by one, without decoding the sequence.
    return u >= 0x80 || std::isalnum(u) != 0 || c == '_' || c == '$' || c == '-';
  });
}

api_error bad_name(const std::string& n) {
  return err("PGRST100", "failed to parse select parameter", "invalid name \"" + n + "\"");
}

/// `::int` and friends: the names people write, mapped to PostgreSQL's own type names.
common::result<std::string, api_error> resolve_cast(const catalogue& cat, const std::string& cast) {
  std::string base = cast;
  std::string suffix;
  // The array suffix is set aside so that the alias table and the type lookup see the element
  // type: "int[]" becomes "int", then "int4", and is returned as "int4[]".
  if (base.ends_with("[]")) {
    base.resize(base.size() - 2);
    suffix = "[]";
  }
  static const std::pair<const char*, const char*> aliases[] = {
      {"int", "int4"},        {"integer", "int4"},
      {"smallint", "int2"},   {"bigint", "int8"},
      {"boolean", "bool"},    {"real", "float4"},
      {"float", "float8"},    {"double", "float8"},
      {"decimal", "numeric"}, {"timestamptz", "timestamptz"},
      {"varchar", "varchar"}};
  // The loop goes on after a match, so a target name must not appear further down as an alias of
  // something else, or it would be mapped twice.
  for (const auto& [from, to] : aliases) {
    if (base == from) base = to;
  }
  // Only a base name the catalogue knows gets through. The error repeats the caller's own
  // spelling, not the mapped name.
  if (!cat.has_type(base)) {
    return fail(err("42704", "type \"" + cast + "\" does not exist"));
  }
  return base + suffix;
}

// A JSON path is named after its last key, so a path of a then b on column data comes out as "b".
// The result still has to pass valid_output_name, so a key with a space in it needs an alias.
std::string default_output_name(const field& f) {
  return f.path.empty() ? f.name : f.path.back().key;
}

// ---- relationships ----------------------------------------------------------------------

struct candidate {
  const table_info* child;
  // The pairs in `rel.on` hold the parent's column first and the child's second, whichever side
  // owns the foreign key.
  relationship rel;
};

// The cardinality is worded as seen from the parent and is used only in the details of the
// ambiguity error.
std::string cardinality_of(const candidate& c, bool child_holds_key) {
  if (!child_holds_key) return "many-to-one";
  return c.rel.to_one ? "one-to-one" : "one-to-many";
}

std::string join_list(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : ", ") + s;
  return out;
}

// Collects every foreign key that links the parent to the wanted name in either direction, narrows
// the list by the hints, and succeeds only if exactly one link is left. If orders has two keys to
// addresses, billing_id and shipping_id, the name addresses finds both, and the hint billing_id
// leaves one.
common::result<candidate, api_error> find_relationship(const catalogue& cat,
                                                       const table_info& parent,
                                                       const select_item& item) {
  std::vector<candidate> found;
  // Runs parallel to `found`: entry i says whether the child side holds the key of candidate i.
  // Both lists must grow and be filtered together.
  std::vector<bool> child_holds;
  const std::string& want = item.relation;
  for (const foreign_key& fk : cat.foreign_keys()) {
    // Parent holds the key: a to-one link to the referenced row.
    if (fk.table == parent.name && (fk.ref_table == want || fk.name == want ||
                                    (fk.columns.size() == 1 && fk.columns[0] == want))) {
      // A key whose other table is not in the catalogue cannot be embedded and is passed over, so
      // it counts as no match.
      const table_info* child = cat.table(fk.ref_table);
      if (child == nullptr) continue;
      relationship rel{&fk, true, {}};
      for (std::size_t i = 0; i < fk.columns.size(); ++i)
        rel.on.emplace_back(fk.columns[i], fk.ref_columns[i]);
      found.push_back({child, std::move(rel)});
      child_holds.push_back(false);
    }
    // Child holds the key: many rows, or one when the key columns are unique there.
    if (fk.ref_table == parent.name && (fk.table == want || fk.name == want)) {
      const table_info* child = cat.table(fk.table);
      if (child == nullptr) continue;
      // Uniqueness of the key columns in the child decides the shape: a profiles table with a
      // unique user_id gives one row per user, without that it gives many.
      relationship rel{&fk, child->is_unique(fk.columns), {}};
      for (std::size_t i = 0; i < fk.columns.size(); ++i)
        rel.on.emplace_back(fk.ref_columns[i], fk.columns[i]);
      // A self-reference was already listed in the other direction by its key name only.
      found.push_back({child, std::move(rel)});
      child_holds.push_back(true);
    }
  }
  // Hints pick among several links: a key name, or a key column of either side.
  for (const std::string& hint : item.hints) {
    // Each hint filters what the previous one left, so with several hints a link has to match them
    // all.
    std::vector<candidate> kept;
    std::vector<bool> kept_holds;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const foreign_key& fk = *found[i].rel.fk;
      const bool match =
          fk.name == hint ||
          std::find(fk.columns.begin(), fk.columns.end(), hint) != fk.columns.end() ||
          std::find(fk.ref_columns.begin(), fk.ref_columns.end(), hint) != fk.ref_columns.end();
      if (match) {
        kept.push_back(found[i]);
        kept_holds.push_back(child_holds[i]);
      }
    }
    found = std::move(kept);
    child_holds = std::move(kept_holds);
  }
  // This also catches links that existed but were all ruled out by the hints.
  if (found.empty()) {
    return fail(err("PGRST200",
                    "Could not find a relationship between '" + parent.name + "' and '" + want +
                        "' in the schema cache",
                    "Searched for a foreign key relationship between '" + parent.name + "' and '" +
                        want +
                        (item.hints.empty() ? "" : "' using the hint '" + item.hints.front()) +
                        "' in the schema 'public', but no matches were found.",
                    "Perhaps you meant '" + parent.name + "' instead of '" + want + "'."));
  }
  // More than one link is refused rather than picked by catalogue order. The error lists every
  // candidate, and each option has the form 'relation!key_name', which the hint loop above
  // accepts.
  if (found.size() > 1) {
    json details = json::array();
    std::vector<std::string> options;
    for (std::size_t i = 0; i < found.size(); ++i) {
      const foreign_key& fk = *found[i].rel.fk;
      details.push_back(
          {{"cardinality", cardinality_of(found[i], child_holds[i])},
           {"embedding", parent.name + " with " + found[i].child->name},
           {"relationship", fk.name + " using " + fk.table + "(" + join_list(fk.columns) +
                                ") and " + fk.ref_table + "(" + join_list(fk.ref_columns) + ")"}});
      options.push_back("'" + want + "!" + fk.name + "'");
    }
    api_error e = err("PGRST201",
                      "Could not embed because more than one relationship was found for '" +
                          parent.name + "' and '" + want + "'",
                      details.dump(),
                      "Try changing '" + want + "' to one of the following: " + join_list(options) +
                          ". Find the desired relationship in the 'details' key.");
    // The details are already serialised JSON, and the flag marks them as such.
    e.details_is_json = true;
    return fail(std::move(e));
  }
  return found.front();
}

// ---- select tree ------------------------------------------------------------------------

unit_result build_outputs(const catalogue& cat, plan_node& node,
                          const std::vector<select_item>& items, int depth) {
  // Outputs are appended in the order of the select list. Errors return at once and leave the node
  // half built, which does no harm because the caller gives up the whole plan.
  for (const select_item& item : items) {
    switch (item.what) {
      case select_item::kind::star: {
        plan_output out;
        out.what = plan_output::kind::star;
        node.outputs.push_back(std::move(out));
        break;
      }
      case select_item::kind::column: {
        plan_output out;
        out.column = node.table->column(item.col.name);
        if (out.column == nullptr) return fail(no_column(node.table->name, item.col.name));
        out.path = item.col.path;
        out.name = item.alias.empty() ? default_output_name(item.col) : item.alias;
        // The check covers default names too, since the last key of a JSON path is also text
        // chosen by the caller.
        if (!valid_output_name(out.name)) return fail(bad_name(out.name));
        if (!item.cast.empty()) {
          auto cast = resolve_cast(cat, item.cast);
          if (!cast) return fail(cast.error());
          out.cast = std::move(cast).value();
        }
        node.outputs.push_back(std::move(out));
        break;
      }
      case select_item::kind::embed: {
        auto link = find_relationship(cat, *node.table, item);
        if (!link) return fail(link.error());
        plan_node child;
        child.table = link->child;
        child.rel = std::move(link->rel);
        child.join = item.join;
        child.spread = item.spread;
        child.name = item.alias.empty() ? item.relation : item.alias;
        if (!valid_output_name(child.name)) return fail(bad_name(child.name));
        // An embed with an empty list of children is not shown, but it still joins the tree, so
        // filters and orders can refer to it.
        child.shown = !item.children.empty();
        // Spreading puts the child's fields into the parent's row, which only works when there is
        // at most one child row.
        if (child.spread && !child.rel.to_one) {
          return fail(err("PGRST119", "A spread operation on '" + child.name + "' is not possible",
                          "'" + node.table->name + "' and '" + child.table->name +
                              "' do not form a many-to-one or one-to-one relationship"));
        }
        // The root list runs at depth 0, so 16 nested embeds are accepted and the seventeenth is
        // refused. This bounds the recursion below.
        if (depth + 1 > 16)
          return fail(err("PGRST100", "failed to parse select parameter",
                          "embedding is nested too deeply"));
        // The child is filled completely while it is still a local, and only then moved into its
        // parent.
        auto built = build_outputs(cat, child, item.children, depth + 1);
        if (!built) return fail(built.error());
        plan_output out;
        out.what = plan_output::kind::child;
        // An index is stored instead of a pointer, because later push_backs may move the children.
        // It must be taken before the push below.
        out.child = node.children.size();
        out.name = child.name;
        node.children.push_back(std::move(child));
        node.outputs.push_back(std::move(out));
        break;
      }
    }
  }
  return common::unit{};
}

// Walks down one child name per step; an empty path is the root itself. Names are output names, so
// a child selected with an alias is found by the alias and not by its relation. The pointer is
// valid only while no children are added.
plan_node* find_node(plan_node& root, const embed_path& path) {
  plan_node* at = &root;
  for (const std::string& step : path) {
    plan_node* next = nullptr;
    for (plan_node& c : at->children) {
      if (c.name == step) next = &c;
    }
    if (next == nullptr) return nullptr;
    at = next;
  }
  return at;
}

// Needs a path with at least one step. That holds for failed lookups, because find_node never
// fails on an empty path.
api_error not_embedded(const embed_path& path) {
  const std::string& name = path.back();
  return err("PGRST108", "'" + name + "' is not an embedded resource in this request", "",
             "Verify that '" + name + "' is included in the 'select' query parameter.");
}

int child_named(const plan_node& node, const std::string& name) {
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    if (node.children[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// Copies the tree of and/or groups and binds each leaf either to a column of this node's table or
// to one of its embedded children. Negation is carried over at every level.
common::result<plan_logic, api_error> resolve_logic(const plan_node& node, const logic_node& in) {
  plan_logic out;
  out.what = in.what;
  out.negated = in.negated;
  if (in.what != logic_node::kind::leaf) {
    for (const logic_node& c : in.children) {
      auto r = resolve_logic(node, c);
      if (!r) return fail(r.error());
      out.children.push_back(std::move(r).value());
    }
    return out;
  }
  out.leaf.cond = in.leaf;
  const condition& cond = in.leaf;
  // `rel=is.null` / `rel=not.is.null` test whether an embedded child matched.
  const int child = cond.col.path.empty() ? child_named(node, cond.col.name) : -1;
  // A real column wins over an embedded child of the same name, so embedding something cannot
  // change what an existing column filter means.
  if (child >= 0 && node.table->column(cond.col.name) == nullptr) {
    if (cond.op != filter_op::is || (cond.value != "null" && cond.value != "not_null")) {
      return fail(err("PGRST100", "failed to parse filter (" + cond.col.name + ")",
                      "only is.null and not.is.null can test an embedded resource"));
    }
    // A leaf of this kind has a child index and no column; make_plan later looks for such leaves
    // in writes.
    out.leaf.child = child;
    return out;
  }
  out.leaf.column = node.table->column(cond.col.name);
  if (out.leaf.column == nullptr) return fail(no_column(node.table->name, cond.col.name));
  return out;
}

unit_result resolve_orders(plan_node& node, const std::vector<order_term>& terms) {
  // A later order for the same node replaces the earlier one, whereas filters add up.
  node.order.clear();
  for (const order_term& t : terms) {
    plan_order o;
    o.descending = t.descending;
    o.nulls = t.nulls;
    o.path = t.col.path;
    const table_info* table = node.table;
    if (!t.relation.empty()) {
      // Without a relation the term sorts by the node's own column. With one, the column is looked
      // up in the embedded child's table.
      o.child = child_named(node, t.relation);
      if (o.child < 0) return fail(not_embedded({t.relation}));
      const plan_node& c = node.children[static_cast<std::size_t>(o.child)];
      // A parent row can be sorted by a child's column only if there is at most one child row to
      // take the value from.
      if (!c.rel.to_one) {
        return fail(err("PGRST118", "A related order on '" + c.name + "' is not possible",
                        "'" + node.table->name + "' and '" + c.table->name +
                            "' do not form a many-to-one or one-to-one relationship"));
      }
      table = c.table;
    }
    o.column = table->column(t.col.name);
    if (o.column == nullptr) return fail(no_column(table->name, t.col.name));
    node.order.push_back(std::move(o));
  }
  return common::unit{};
}

/// Filters, ordering and paging of the request, attached to the nodes they address.
unit_result attach_scoped(plan_node& root, const api_request& req, bool root_only) {
  for (const scoped_logic& f : req.filters) {
    if (root_only && !f.path.empty()) {
      return fail(err("PGRST100", "failed to parse filter",
                      "filters on embedded resources cannot limit a write"));
    }
    plan_node* node = find_node(root, f.path);
    if (node == nullptr) return fail(not_embedded(f.path));
    auto logic = resolve_logic(*node, f.node);
    if (!logic) return fail(logic.error());
    // Filters for the same node collect in one list, in request order.
    node->filters.push_back(std::move(logic).value());
  }
  for (const scoped_order& o : req.orders) {
    plan_node* node = find_node(root, o.path);
    if (node == nullptr) return fail(not_embedded(o.path));
    auto r = resolve_orders(*node, o.terms);
    if (!r) return fail(r.error());
  }
  for (const scoped_paging& p : req.paging) {
    plan_node* node = find_node(root, p.path);
    if (node == nullptr) return fail(not_embedded(p.path));
    // Limit and offset are set separately, so an entry with only one of them leaves the other as
    // it was.
    if (p.limit) node->limit = p.limit;
    if (p.offset) node->offset = p.offset;
  }
  return common::unit{};
}

// ---- bodies -----------------------------------------------------------------------------

api_error bad_body(std::string details = {}) {
  return err("PGRST102", "Empty or invalid json", std::move(details));
}

/// Columns named by `columns=` or by the body's keys, each checked against the table.
unit_result pick_write_columns(const table_info& table, const api_request& req,
                               const json_shape& body, write_spec& out) {
  std::vector<std::string> names;
  if (req.columns) {
    // An explicit list takes the place of the body's keys, and the rows are then not compared with
    // each other.
    names = *req.columns;
  } else if (body.what == json_shape::kind::object) {
    names = body.keys.front();
  } else if (body.what == json_shape::kind::array && !body.keys.empty()) {
    // Without `columns=`, every object must carry the same keys, or some rows would silently
    // get NULL where the writer expected a default.
    const std::set<std::string> first(body.keys.front().begin(), body.keys.front().end());
    // Keys are compared as sets, so {"a":1,"b":2} and {"b":3,"a":4} agree, while a row without b
    // is refused. The columns then come out in sorted order.
    for (const auto& row : body.keys) {
      if (std::set<std::string>(row.begin(), row.end()) != first) {
        return fail(err("PGRST102", "All object keys must match"));
      }
    }
    names.assign(first.begin(), first.end());
  }
  std::set<std::string> seen;
  for (const std::string& n : names) {
    // A repeated name is kept once, at its first place, so no column is listed twice for the
    // statement.
    if (!seen.insert(n).second) continue;
    const column_info* col = table.column(n);
    if (col == nullptr) return fail(no_write_column(table.name, n));
    out.columns.push_back(col);
  }
  return common::unit{};
}

unit_result plan_insert(plan& p, const api_request& req, const std::string& body_text) {
  // The shape has to be settled before columns are picked: the key lists describe objects only, so
  // a scalar body or a mixed array must be refused first.
  const auto body = scan_json_shape(body_text);
  if (!body || body->what == json_shape::kind::other) return fail(bad_body());
  if (body->what == json_shape::kind::array && !body->all_objects) {
    return fail(bad_body("every element must be an object"));
  }
  const table_info& table = *p.root.table;
  auto cols = pick_write_columns(table, req, *body, p.write);
  if (!cols) return fail(cols.error());
  // Only [] counts as empty here. An array with one empty object still stands for a row, just with
  // no columns named.
  p.write.empty = body->what == json_shape::kind::array && body->keys.empty();
  // One shape for the SQL: always an array of row objects.
  p.write.rows_json = body->what == json_shape::kind::array ? body_text : "[" + body_text + "]";
  if (req.on_conflict || p.prefs.resolution != resolution_pref::none) {
    // Without `on_conflict`, an upsert falls back on the primary key, which may be empty.
    std::vector<std::string> names = req.on_conflict ? *req.on_conflict : table.primary_key;
    for (const std::string& n : names) {
      const column_info* col = table.column(n);
      if (col == nullptr) return fail(no_column(table.name, n));
      p.write.conflict.push_back(col);
    }
    // Merging has to know which row to update, so it fails without conflict columns. Another
    // resolution may go on with none.
    if (p.prefs.resolution != resolution_pref::none && p.write.conflict.empty() &&
        p.prefs.resolution == resolution_pref::merge_duplicates) {
      return fail(err("PGRST100", "An upsert needs a primary key or on_conflict columns",
                      "'" + table.name + "' has no primary key"));
    }
    if (p.prefs.resolution != resolution_pref::none && !p.write.conflict.empty()) {
      std::vector<std::string> key;
      for (const column_info* c : p.write.conflict) key.push_back(c->name);
      // PostgreSQL would reject a conflict target with no matching unique constraint, so the same
      // code is given here before any SQL runs. Views are let through, since they have no indexes
      // of their own to check. With no resolution asked for, the columns are recorded but not
      // checked.
      if (!table.is_unique(key) && !table.is_view) {
        return fail(err(
            "42P10",
            "there is no unique or exclusion constraint matching the ON CONFLICT specification"));
      }
    }
  }
  return common::unit{};
}

unit_result plan_update(plan& p, const api_request& req, const std::string& body_text) {
  const auto body = scan_json_shape(body_text);
  // An update sets the same values on all matching rows, so unlike an insert it takes a single
  // object and no array.
  if (!body || body->what != json_shape::kind::object) return fail(bad_body());
  auto cols = pick_write_columns(*p.root.table, req, *body, p.write);
  if (!cols) return fail(cols.error());
  // The body {} without `columns=` names nothing to set and marks the write as empty.
  p.write.empty = p.write.columns.empty();
  p.write.rows_json = body_text;
  return common::unit{};
}

// ---- functions --------------------------------------------------------------------------

bool is_json_type(const std::string& t) {
  return t == "json" || t == "jsonb";
}

// An overload fits if each given key names one of its arguments and each argument without a
// default is given. For f(a, b default 1) the keys {a} and {a, b} fit, while {b} and {a, c} do
// not. Exactly one overload must fit.
common::result<const function_info*, api_error> pick_function(const catalogue& cat,
                                                              const std::string& name,
                                                              const std::vector<std::string>& keys,
                                                              bool body_call, bool& whole_body) {
  const auto overloads = cat.functions(name);
  std::vector<const function_info*> matches;
  for (const function_info* fn : overloads) {
    bool ok = true;
    for (const std::string& k : keys) {
      ok = ok && std::any_of(fn->args.begin(), fn->args.end(),
                             [&](const function_arg& a) { return a.name == k; });
    }
    for (const function_arg& a : fn->args) {
      ok = ok && (a.has_default || std::find(keys.begin(), keys.end(), a.name) != keys.end());
    }
    if (ok) matches.push_back(fn);
  }
  // Only when no overload fits by name may a posted body go as a whole to a function with one
  // unnamed json or jsonb argument.
  if (matches.empty() && body_call) {
    for (const function_info* fn : overloads) {
      if (fn->args.size() == 1 && fn->args[0].name.empty() && is_json_type(fn->args[0].type)) {
        whole_body = true;
        return fn;
      }
    }
  }
  // The sorted copy only serves the error texts, so they do not depend on the order of the keys.
  auto sorted = keys;
  std::sort(sorted.begin(), sorted.end());
  const std::string list = join_list(sorted);
  if (matches.empty()) {
    return fail(
        err("PGRST202",
            "Could not find the function public." + name + "(" + list + ") in the schema cache",
            "Searched for the function public." + name +
                (sorted.empty() ? " without parameters" : " with parameters " + list) +
                " or with a single unnamed json/jsonb parameter, but no matches were found in the "
                "schema cache."));
  }
  if (matches.size() > 1) {
    return fail(err(
        "PGRST203",
        "Could not choose the best candidate function between: public." + name + "(" + list + ")",
        "",
        "Try renaming the parameters or the function itself in the database so function "
        "overloading can be resolved"));
  }
  return matches.front();
}

// Gathers the arguments from the body or the query, picks the overload, and sets the root table if
// the result has columns. For read-only calls it also adds to the request's filters, so it has to
// run before attach_scoped.
unit_result plan_call(const catalogue& cat, plan& p, api_request& req,
                      const std::string& body_text) {
  json args = json::object();
  std::vector<std::string> keys;
  const bool body_call = !req.read_only;
  if (body_call) {
    // An empty body is a call without arguments and leaves `args` as an empty object.
    if (!body_text.empty()) {
      args = json::parse(body_text, nullptr, false);
      if (args.is_discarded()) return fail(bad_body());
    }
    if (args.is_object()) {
      for (const auto& [k, v] : args.items()) keys.push_back(k);
    }
  } else {
    // Query parameters that name an argument are arguments; the rest filter the result.
    std::set<std::string> arg_names;
    // Argument names are pooled from all overloads, because which one is meant is not known until
    // the keys have been gathered.
    for (const function_info* fn : cat.functions(req.target)) {
      for (const function_arg& a : fn->args) arg_names.insert(a.name);
    }
    for (auto& [k, v] : req.open_params) {
      if (arg_names.contains(k)) {
        if (args.contains(k))
          return fail(
              err("PGRST100", "failed to parse arguments", "argument '" + k + "' given twice"));
        // Query values are stored as JSON strings: n=5 becomes {"n":"5"}.
        args[k] = v;
        keys.push_back(k);
      } else {
        auto f = read_filter_param(k, v);
        if (!f) return fail(from_parse(f.error()));
        req.filters.push_back(std::move(f).value());
      }
    }
  }
  bool whole = false;
  auto fn = pick_function(cat, req.target, keys, body_call, whole);
  if (!fn) return fail(fn.error());
  // A body that is an array or a scalar gives no keys and could still fit a function without
  // required arguments, so it is refused here unless it is passed whole.
  if (!whole && !args.is_object()) return fail(bad_body());
  p.call.fn = fn.value();
  p.call.whole_body = whole;
  p.call.args_json = whole ? body_text : args.dump();
  if (!whole) {
    // Goes through the declared arguments, so the list follows the function's own order and leaves
    // out those that fall back on their defaults.
    for (const function_arg& a : p.call.fn->args) {
      if (args.contains(a.name)) p.call.args.push_back(&a);
    }
  }
  // A function that only reads runs in a read-only transaction even when posted.
  if (body_call && p.call.fn->volatility != 'v') p.read_only = true;
  if (p.call.fn->returns == return_kind::composite) {
    const table_info* table = cat.table(p.call.fn->return_type);
    if (table == nullptr) {
      // A composite result that is not a known table gets a table description built from its
      // result columns, so select, filters and orders resolve as they do for a real table. The
      // plan shares ownership through `result_table`, which keeps the raw pointer in the root
      // valid.
      auto t = std::make_shared<table_info>();
      t->name = p.call.fn->name;
      for (const column_info& c : p.call.fn->result_columns) {
        // The index is the size before the push, which is the position the column is about to
        // take.
        t->by_name.emplace(c.name, t->columns.size());
        t->columns.push_back(c);
      }
      p.result_table = t;
      table = t.get();
    }
    p.root.table = table;
  }
  return common::unit{};
}

}  // namespace

api_error from_parse(const parse_error& e) {
  return api_error{e.code, e.message, e.details, e.hint, false};
}

common::result<plan, api_error> make_plan(const catalogue& cat, api_request req,
                                          const std::string& body, const plan_options& opt) {
  plan p;
  p.what = req.what;
  p.head = req.head;
  p.read_only = req.read_only;
  p.want_object = req.want_object;
  p.prefs = req.prefs;
  p.max_rows = opt.max_rows;

  if (req.what == action::call) {
    auto r = plan_call(cat, p, req, body);
    if (!r) return fail(r.error());
    // No root table means the result has no columns, so only top-level paging can apply, and the
    // plan is returned before the select and filter steps that would use the table.
    if (p.root.table == nullptr) {
      for (const scoped_paging& pg : req.paging) {
        if (!pg.path.empty()) return fail(not_embedded(pg.path));
        if (pg.limit) p.root.limit = pg.limit;
        if (pg.offset) p.root.offset = pg.offset;
      }
      // Scalar results take no select list, filters or ordering.
      if (!req.filters.empty() || !req.orders.empty() ||
          (req.select_given && !req.select.empty())) {
        return fail(
            err("PGRST100", "failed to parse filter",
                "the result of " + req.target + " has no columns to select, filter or order"));
      }
      return p;
    }
  } else {
    p.root.table = cat.table(req.target);
    if (p.root.table == nullptr) {
      const std::string near = cat.near_table(req.target);
      return fail(err("PGRST205",
                      "Could not find the table 'public." + req.target + "' in the schema cache",
                      "", near.empty() ? "" : "Perhaps you meant the table 'public." + near + "'"));
    }
  }

  if (!req.select_given) {
    // A missing select means all columns. A select that was given but is empty stays empty.
    req.select.push_back(
        select_item{select_item::kind::star, {}, {}, {}, {}, {}, join_kind::left, false, {}});
  }
  auto outputs = build_outputs(cat, p.root, req.select, 0);
  if (!outputs) return fail(outputs.error());

  if (req.what == action::insert) {
    auto r = plan_insert(p, req, body);
    if (!r) return fail(r.error());
    if (p.prefs.ret == return_pref::headers_only) {
      for (const std::string& k : p.root.table->primary_key)
        p.write.returned_key.push_back(p.root.table->column(k));
    }
  } else if (req.what == action::update) {
    auto r = plan_update(p, req, body);
    if (!r) return fail(r.error());
  }
  const bool write =
      req.what == action::insert || req.what == action::update || req.what == action::remove;
  auto scoped = attach_scoped(p.root, req, false);
  if (!scoped) return fail(scoped.error());
  // Only filters on the root count. One aimed at an embedded child is stored on that child and
  // does not limit which rows are written.
  if ((req.what == action::update || req.what == action::remove) && p.root.filters.empty()) {
    // The hosted database refuses unfiltered UPDATE and DELETE (a forgotten filter would
    // rewrite or wipe every row the caller may touch); keep the same guard and answer.
    api_error e = err("21000", std::string(req.what == action::update ? "UPDATE" : "DELETE") +
                                   " requires a WHERE clause");
    e.status = 400;
    return fail(std::move(e));
  }
  if (write) {
    // Filters of a write choose the rows written; embedded filters would only shape the
    // representation, which PostgreSQL cannot join back into UPDATE/DELETE.
    for (const plan_logic& f : p.root.filters) {
      // A test on an embedded child may sit deep inside and/or groups, so the whole filter tree is
      // searched, with an explicit stack instead of recursion.
      std::vector<const plan_logic*> stack{&f};
      while (!stack.empty()) {
        const plan_logic* l = stack.back();
        stack.pop_back();
        if (l->what == logic_node::kind::leaf && l->leaf.child >= 0) {
          return fail(err("PGRST100", "failed to parse filter",
                          "a write cannot be filtered by an embedded resource"));
        }
        for (const plan_logic& c : l->children) stack.push_back(&c);
      }
    }
  }

  // The range header narrows the top level like limit/offset do.
  if (req.range_from) {
    const long from = *req.range_from;
    std::optional<long> count;
    // Both ends are included: a range from 10 to 19 gives offset 10 and a count of 10.
    if (req.range_to) count = *req.range_to - from + 1;
    if (!p.root.offset) p.root.offset = from;
    // An offset from the query stays in force, and of the two limits the smaller wins: with a
    // count of 10, a limit of 25 drops to 10 and a limit of 5 stays.
    if (count && (!p.root.limit || *p.root.limit > *count)) p.root.limit = count;
  }
  return p;
}

}  // namespace nerith::rest
