/*
 * Renders a plan as the text of one PostgreSQL statement and the values bound to it.
 * build_statement sends the plan to the read, write or call builder, and all three use build_node
 * for rows that carry columns or embedded children. build_node and child_subquery call each other
 * down the tree, so each embedded child becomes a lateral join inside its parent. One writer is
 * threaded through a whole statement: it numbers placeholders and draws aliases, so its parameters
 * may be moved out only after the last piece of text is built.
 */
#include "rest/sql.hpp"

#include <algorithm>

namespace nerith::rest {

namespace {

/// Collects statement text and its parameters.
class writer {
 public:
  // Entry i belongs to placeholder $i+1, so entries must not be removed or reordered once bound.
  std::vector<db::param> params;

  /// Binds a value and returns its placeholder.
  std::string bind(std::string value) {
    params.emplace_back(std::move(value));
    // The size after the append is the new number: the first bind returns $1. Because the text
    // carries the number, a placeholder may stand anywhere in the statement, even twice, whatever
    // order the pieces are joined in.
    return "$" + std::to_string(params.size());
  }
  // The counter covers the whole statement, not one level of nesting. A lateral subquery can see
  // its parent's alias, so a repeated name would hide the outer one and turn a join condition into
  // a comparison of a table with itself.
  std::string next_alias() { return "n" + std::to_string(m_aliases++); }

 private:
  int m_aliases = 0;
};

void ident(std::string& out, std::string_view name) { append_ident(out, name); }

std::string quoted(std::string_view name) {
  std::string s;
  append_ident(s, name);
  return s;
}

// The schema is written out, so search_path has no say in which table or function is meant.
std::string qualified(std::string_view table) { return "\"public\"." + quoted(table); }

/// `"alias"."col"` with its JSON path; keys are bound, integer keys as array indexes.
std::string column_expr(writer& w, const std::string& alias, const column_info& col,
                        const std::vector<json_step>& path) {
  std::string e = quoted(alias) + "." + quoted(col.name);
  if (path.empty()) return e;
  // The parentheses matter to callers that append a cast: :: binds tighter than -> and would
  // otherwise apply to the last key alone. Path a, then 0 as text, on column data gives
  // ("n0"."data"->$1::text->>$2::int).
  std::string out = "(" + e;
  for (const json_step& s : path) {
    // Digits with an optional leading minus count as an index, up to nine characters in all, so
    // the value fits an int. 12 and -1 are indexes; a lone minus or 1234567890 stays a text key.
    const bool index = !s.key.empty() &&
                       std::all_of(s.key.begin() + (s.key[0] == '-' ? 1 : 0), s.key.end(),
                                   [](char c) { return c >= '0' && c <= '9'; }) &&
                       s.key != "-" && s.key.size() < 10;
    out += s.as_text ? "->>" : "->";
    out += w.bind(s.key) + (index ? "::int" : "::text");
  }
  return out + ")";
}

/// `{a,"b c"}`: the array literal PostgreSQL reads for `= ANY($n)`.
std::string array_literal(const std::vector<std::string>& items) {
  std::string out = "{";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.push_back(',');
    // Every item is quoted, so commas, braces, an empty string or the word NULL stay plain text.
    // The items x"y and an empty string become {"x\"y",""}; an empty list becomes {}, which = ANY
    // matches with nothing.
    out.push_back('"');
    for (char c : items[i]) {
      if (c == '"' || c == '\\') out.push_back('\\');
      out.push_back(c);
    }
    out.push_back('"');
  }
  return out + "}";
}

// Gives null for operators that are not a plain infix. condition_sql appends the result to a
// string unchecked in its default branch, so a new filter_op needs either a case here or a branch
// of its own there.
const char* comparison(filter_op op) {
  switch (op) {
    case filter_op::eq: return " = ";
    case filter_op::neq: return " <> ";
    case filter_op::gt: return " > ";
    case filter_op::gte: return " >= ";
    case filter_op::lt: return " < ";
    case filter_op::lte: return " <= ";
    case filter_op::like: return " LIKE ";
    case filter_op::ilike: return " ILIKE ";
    case filter_op::match: return " ~ ";
    case filter_op::imatch: return " ~* ";
    case filter_op::isdistinct: return " IS DISTINCT FROM ";
    case filter_op::cs: return " @> ";
    case filter_op::cd: return " <@ ";
    case filter_op::ov: return " && ";
    case filter_op::sl: return " << ";
    case filter_op::sr: return " >> ";
    case filter_op::nxl: return " &< ";
    case filter_op::nxr: return " &> ";
    case filter_op::adj: return " -|- ";
    default: return nullptr;
  }
}

const char* text_search_function(filter_op op) {
  switch (op) {
    case filter_op::plfts: return "plainto_tsquery";
    case filter_op::phfts: return "phraseto_tsquery";
    case filter_op::wfts: return "websearch_to_tsquery";
    // Also catches operators that are not text searches, so call this only for the four fts kinds.
    default: return "to_tsquery";
  }
}

// child_aliases runs parallel to the node's children: conditions and outputs look up a child's
// join by the same index.
struct node_context {
  std::string alias;
  std::vector<std::string> child_aliases;  // lateral join aliases, one per child
};

// The column that is null exactly when the child matched nothing. A spread child has no body
// column, and its own columns may hold nulls even on a match, so it carries a constant TRUE for
// this test.
std::string child_marker(const plan_node& child) {
  return child.spread ? "\"_nerith_found\"" : "\"body\"";
}

std::string condition_sql(writer& w, const plan_node& node, const node_context& ctx,
                          const plan_condition& c) {
  const condition& cond = c.cond;
  std::string e;
  // A condition on the child itself asks whether it matched at all. The value null tests for no
  // match, and every other value tests for a match.
  if (c.child >= 0) {
    const plan_node& child = node.children[static_cast<std::size_t>(c.child)];
    e = quoted(ctx.child_aliases[static_cast<std::size_t>(c.child)]) + "." + child_marker(child) +
        (cond.value == "null" ? " IS NULL" : " IS NOT NULL");
  } else {
    const std::string col = column_expr(w, ctx.alias, *c.column, cond.col.path);
    switch (cond.op) {
      case filter_op::is: {
        // IS takes keywords and no parameters, so the SQL comes from this table and never from the
        // value. The value has to be one of these five words, as e stays empty otherwise.
        static const std::pair<const char*, const char*> words[] = {
            {"null", " IS NULL"}, {"not_null", " IS NOT NULL"}, {"true", " IS TRUE"},
            {"false", " IS FALSE"}, {"unknown", " IS UNKNOWN"}};
        for (const auto& [v, sql] : words) {
          if (cond.value == v) e = col + sql;
        }
        break;
      }
      case filter_op::in:
        // The list travels as one array parameter, so the text is the same for 2 items or 200 and
        // statement_cache can find it again.
        e = col + " = ANY(" + w.bind(array_literal(cond.list)) + ")";
        break;
      case filter_op::fts: case filter_op::plfts: case filter_op::phfts: case filter_op::wfts: {
        // Only a bare tsvector column can be searched as it is; a JSON path into a column yields a
        // different type and goes through to_tsvector.
        const bool vector = c.column->type == "tsvector" && cond.col.path.empty();
        // Bound once and placed twice, so document and query use the same configuration.
        // Configuration english and a plfts search on text column t give
        // to_tsvector($1::regconfig, "n0"."t") @@ plainto_tsquery($1::regconfig, $2).
        const std::string cfg = cond.fts_config.empty() ? "" : w.bind(cond.fts_config) + "::regconfig, ";
        const std::string doc = vector ? col : "to_tsvector(" + cfg + col + ")";
        e = doc + " @@ " + text_search_function(cond.op) + "(" + cfg + w.bind(cond.value) + ")";
        break;
      }
      default:
        // With a quantifier the operands come from cond.list as one array, for example LIKE
        // ANY($1); without one the single cond.value is bound.
        if (cond.quant != quantifier::none) {
          e = col + comparison(cond.op) + (cond.quant == quantifier::any ? "ANY(" : "ALL(") +
              w.bind(array_literal(cond.list)) + ")";
        } else {
          e = col + comparison(cond.op) + w.bind(cond.value);
        }
    }
  }
  // Under SQL's three-valued logic the negation of a null comparison is still null, so a row with
  // a null column passes neither a comparison nor its negation.
  return cond.negated ? "NOT (" + e + ")" : e;
}

// Walks the filter tree recursively. Each group is put in parentheses, so callers can join results
// with AND without an inner OR spilling over.
std::string logic_sql(writer& w, const plan_node& node, const node_context& ctx, const plan_logic& l) {
  std::string e;
  if (l.what == logic_node::kind::leaf) {
    e = condition_sql(w, node, ctx, l.leaf);
  } else {
    const char* glue = l.what == logic_node::kind::any_of ? " OR " : " AND ";
    e = "(";
    for (std::size_t i = 0; i < l.children.size(); ++i) {
      if (i > 0) e += glue;
      e += logic_sql(w, node, ctx, l.children[i]);
    }
    // An empty group still needs an operand to be valid SQL: OR over nothing is FALSE, AND over
    // nothing is TRUE.
    e += l.children.empty() ? (l.what == logic_node::kind::any_of ? "FALSE" : "TRUE") : "";
    e += ")";
  }
  // A group has its own parentheses, and in a leaf NOT binds looser than the comparison, so it
  // covers the whole expression either way.
  return l.negated ? "NOT " + e : e;
}

/// Output names of a spread child, which become columns of its parent.
std::vector<std::string> spread_names(const plan_node& child) {
  // The parent selects these names from the child's join, so they must match the select list
  // build_node makes for that child with expand_star set. A change to the output rules there has
  // to be repeated here.
  std::vector<std::string> names;
  for (const plan_output& o : child.outputs) {
    if (o.what == plan_output::kind::star) {
      for (const column_info& c : child.table->columns) names.push_back(c.name);
    } else if (o.what == plan_output::kind::child) {
      const plan_node& g = child.children[o.child];
      // A spread grandchild passes its columns up through this level, a shown one is a single
      // column, and a hidden one adds nothing.
      if (g.spread) {
        for (auto& n : spread_names(g)) names.push_back(std::move(n));
      } else if (g.shown) {
        names.push_back(o.name);
      }
    } else {
      names.push_back(o.name);
    }
  }
  return names;
}

// The pieces stay apart because callers recombine them: read_envelope counts with from_where
// alone, and child_subquery adds its marker to select_list. The tail is empty or starts with a
// space.
struct node_sql {
  std::string select_list;
  std::string from_where;  // FROM ... WHERE ...
  std::string tail;        // ORDER BY ... LIMIT ... OFFSET ...
};

struct node_options {
  std::string from_item;  // what the alias names: a table, a CTE or a function call
  std::string alias;      // drawn by the caller for children (the join needs it first)
  std::string join;       // condition tying the node to its parent; empty at the top
  bool filters = true;    // a write's representation is not filtered again
  // Lists a star's columns by name, which a spread child needs so that its parent can refer to
  // them one by one.
  bool expand_star = false;
  // Caps the node's own limit. child_subquery leaves it unset, so embedded rows are bounded only
  // by the limit the child itself carries.
  std::optional<long> max_rows;
};

// Declared ahead because child_subquery and build_node call each other.
node_sql build_node(writer& w, const plan_node& node, const node_options& opt);

// One equality per column pair, joined with AND, so composite keys work. No pairs give an empty
// string, which build_node skips, but order_sql puts the result straight after WHERE and needs at
// least one pair.
std::string join_condition(const std::string& parent_alias, const std::string& child_alias,
                           const relationship& rel) {
  std::string e;
  for (const auto& [parent_col, child_col] : rel.on) {
    if (!e.empty()) e += " AND ";
    e += quoted(child_alias) + "." + quoted(child_col) + " = " + quoted(parent_alias) + "." +
         quoted(parent_col);
  }
  return e;
}

/// The lateral subquery of one embedded child: a JSON array or object in column "body", or
/// for a spread child its columns plus a marker that it matched.
std::string child_subquery(writer& w, const std::string& parent_alias, const plan_node& child,
                           std::string& child_alias) {
  // Drawn before build_node runs, because the join condition handed to it already names this
  // alias.
  child_alias = w.next_alias();
  node_options opt;
  opt.from_item = qualified(child.table->name);
  opt.join = join_condition(parent_alias, child_alias, child.rel);
  opt.expand_star = child.spread;
  opt.alias = child_alias;
  const node_sql inner = build_node(w, child, opt);
  const std::string rows = child_alias + "_r";
  if (child.spread) {
    std::string list = inner.select_list;
    // A spread child without outputs of its own still selects the marker, so no comma may come
    // first.
    list += list.empty() ? "" : ", ";
    list += "TRUE AS \"_nerith_found\"";
    return "SELECT " + list + " " + inner.from_where + inner.tail;
  }
  // row_to_json yields no row when nothing matches, while json_agg yields one row holding null;
  // after the left join both read as a null body. The child's order and limit sit in the inner
  // SELECT, so they take effect before the rows are aggregated.
  const std::string agg = child.rel.to_one ? "row_to_json(" : "json_agg(";
  return "SELECT " + agg + quoted(rows) + ") AS \"body\" FROM (SELECT " + inner.select_list + " " +
         inner.from_where + inner.tail + ") AS " + quoted(rows);
}

std::string order_sql(writer& w, const plan_node& node, const node_context& ctx) {
  std::string out;
  for (const plan_order& o : node.order) {
    out += out.empty() ? " ORDER BY " : ", ";
    // Sorting by a child's column uses a scalar subquery on the child's table, with a fresh alias
    // and without the child's filters. PostgreSQL raises an error if it returns more than one row,
    // so the relationship has to be to-one.
    if (o.child >= 0) {
      const plan_node& child = node.children[static_cast<std::size_t>(o.child)];
      const std::string a = w.next_alias();
      out += "(SELECT " + column_expr(w, a, *o.column, o.path) + " FROM " +
             qualified(child.table->name) + " AS " + quoted(a) + " WHERE " +
             join_condition(ctx.alias, a, child.rel) + ")";
    } else {
      out += column_expr(w, ctx.alias, *o.column, o.path);
    }
    out += o.descending ? " DESC" : " ASC";
    // With neither option PostgreSQL's default holds: nulls come last ascending and first
    // descending.
    if (o.nulls == nulls_order::first) out += " NULLS FIRST";
    if (o.nulls == nulls_order::last) out += " NULLS LAST";
  }
  return out;
}

node_sql build_node(writer& w, const plan_node& node, const node_options& opt) {
  node_context ctx;
  // The caller of a child has already drawn the alias; the top draws its own.
  ctx.alias = opt.alias.empty() ? w.next_alias() : opt.alias;
  node_sql out;
  std::string laterals;
  // Children come first, since the select list, the inner-join tests and the filters below all
  // look up ctx.child_aliases by index.
  for (const plan_node& child : node.children) {
    std::string child_alias;
    const std::string sub = child_subquery(w, ctx.alias, child, child_alias);
    const std::string join_alias = ctx.alias + "_" + child_alias;
    ctx.child_aliases.push_back(join_alias);
    // The real join condition is inside the subquery, hence ON TRUE. The left join keeps parents
    // without a match; inner joins drop them later through the marker.
    laterals += " LEFT JOIN LATERAL (" + sub + ") AS " + quoted(join_alias) + " ON TRUE";
  }
  // Select list.
  std::string& list = out.select_list;
  auto add = [&](const std::string& item) {
    if (!list.empty()) list += ", ";
    list += item;
  };
  for (const plan_output& o : node.outputs) {
    switch (o.what) {
      case plan_output::kind::star:
        if (opt.expand_star) {
          for (const column_info& c : node.table->columns) {
            add(quoted(ctx.alias) + "." + quoted(c.name) + " AS " + quoted(c.name));
          }
        } else {
          // Covers only what this alias names, so the body and marker columns of the lateral joins
          // stay out.
          add(quoted(ctx.alias) + ".*");
        }
        break;
      case plan_output::kind::column: {
        std::string e = column_expr(w, ctx.alias, *o.column, o.path);
        if (!o.cast.empty()) {
          // Brackets must stay outside the quotes: text[] becomes "text"[]. A quoted name is
          // looked up literally, so int4 resolves but integer does not.
          const bool array = o.cast.ends_with("[]");
          e += "::" + quoted(array ? o.cast.substr(0, o.cast.size() - 2) : o.cast) + (array ? "[]" : "");
        }
        add(e + " AS " + quoted(o.name));
        break;
      }
      case plan_output::kind::child: {
        const plan_node& child = node.children[o.child];
        const std::string& j = ctx.child_aliases[o.child];
        // The marker column is not among the spread names and so does not reach the output. A
        // child that is neither spread nor shown selects nothing here, yet stays joined for
        // filters and inner joins.
        if (child.spread) {
          for (const std::string& n : spread_names(child)) add(quoted(j) + "." + quoted(n) + " AS " + quoted(n));
        } else if (child.shown) {
          // A to-one child without a match stays null, while a to-many child becomes an empty
          // array.
          add(child.rel.to_one ? quoted(j) + ".\"body\" AS " + quoted(o.name)
                               : "COALESCE(" + quoted(j) + ".\"body\", '[]'::json) AS " + quoted(o.name));
        }
        break;
      }
    }
  }
  // FROM and WHERE.
  out.from_where = "FROM " + opt.from_item + " AS " + quoted(ctx.alias) + laterals;
  std::vector<std::string> where;
  if (!opt.join.empty()) where.push_back(opt.join);
  for (std::size_t i = 0; i < node.children.size(); ++i) {
    // An inner join is the left join above plus this test, which removes parents whose child
    // matched nothing.
    if (node.children[i].join == join_kind::inner) {
      where.push_back(quoted(ctx.child_aliases[i]) + "." + child_marker(node.children[i]) + " IS NOT NULL");
    }
  }
  // After an update the returned rows may no longer fit the filter that chose them: filtering on
  // state = open while setting it to closed would hide every changed row.
  if (opt.filters) {
    for (const plan_logic& f : node.filters) where.push_back(logic_sql(w, node, ctx, f));
  }
  for (std::size_t i = 0; i < where.size(); ++i) {
    out.from_where += i == 0 ? " WHERE " : " AND ";
    out.from_where += where[i];
  }
  // Order and paging.
  out.tail = order_sql(w, node, ctx);
  std::optional<long> limit = node.limit;
  // The smaller of the two wins: with a cap of 100, a limit of 500 or none becomes 100, and a
  // limit of 20 stays.
  if (opt.max_rows && (!limit || *limit > *opt.max_rows)) limit = opt.max_rows;
  // Bound like any other value, so going from page to page leaves the statement text unchanged.
  if (limit) out.tail += " LIMIT " + w.bind(std::to_string(*limit));
  if (node.offset && *node.offset > 0) out.tail += " OFFSET " + w.bind(std::to_string(*node.offset));
  return out;
}

// The total repeats from_where without the tail and so ignores paging: 250 matches with a limit of
// 100 give total 250 and n 100. Its placeholders appear twice but point to the same parameters.
// Column order matters, as outcome_of reads total, n and body by position.
std::string read_envelope(const node_sql& n, bool count, bool body) {
  std::string s = "SELECT ";
  s += count ? "(SELECT count(*) " + n.from_where + ")" : "NULL::bigint";
  s += " AS \"total\", count(*) AS \"n\", ";
  s += body ? "COALESCE(json_agg(\"_r\"), '[]')::text" : "NULL::text";
  s += " AS \"body\" FROM (SELECT " + n.select_list + " " + n.from_where + n.tail + ") AS \"_r\"";
  return s;
}

// ---- writes ---------------------------------------------------------------------------------

std::string insert_core(writer& w, const plan& p, const std::string& alias) {
  const table_info& t = *p.root.table;
  std::string s = "INSERT INTO " + qualified(t.name) + " AS " + quoted(alias);
  const std::string rows = w.bind(p.write.rows_json);
  // Without columns both this list and the SELECT list are empty, which PostgreSQL accepts: each
  // JSON element then inserts a row of defaults.
  if (!p.write.columns.empty()) {
    s += " (";
    for (std::size_t i = 0; i < p.write.columns.size(); ++i) {
      if (i > 0) s += ", ";
      ident(s, p.write.columns[i]->name);
    }
    s += ")";
  }
  s += " SELECT ";
  for (std::size_t i = 0; i < p.write.columns.size(); ++i) {
    const column_info& c = *p.write.columns[i];
    if (i > 0) s += ", ";
    if (p.prefs.missing_default) {
      // A key left out takes the column's default, a key given as null stays null.
      s += "CASE WHEN (\"_e\".\"v\"::jsonb) ? " + w.bind(c.name) + " THEN \"_b\"." + quoted(c.name) +
           " ELSE " + (c.default_sql.empty() ? std::string("NULL") : "(" + c.default_sql + ")") + " END";
    } else {
      // The record is filled from a NULL base, so a key missing from the JSON is written as null
      // here and not as the column's default.
      s += "\"_b\"." + quoted(c.name);
    }
  }
  // One row per array element; json_populate_record converts its fields to the table's column
  // types, so no casts are needed per column.
  s += " FROM json_array_elements(" + rows + "::json) AS \"_e\"(\"v\") CROSS JOIN LATERAL json_populate_record(NULL::" +
       qualified(t.name) + ", \"_e\".\"v\") AS \"_b\"";
  if (p.prefs.resolution != resolution_pref::none || !p.write.conflict.empty()) {
    // Conflict columns alone change nothing: without a resolution a duplicate key remains a
    // database error.
    if (p.prefs.resolution == resolution_pref::none) return s;
    s += " ON CONFLICT";
    // PostgreSQL lets DO NOTHING go without a target but not DO UPDATE, so a merging plan has to
    // name its conflict columns.
    if (!p.write.conflict.empty()) {
      s += " (";
      for (std::size_t i = 0; i < p.write.conflict.size(); ++i) {
        if (i > 0) s += ", ";
        ident(s, p.write.conflict[i]->name);
      }
      s += ")";
    }
    // With no columns there is nothing to put after SET, so a merge falls back to skipping the
    // row.
    if (p.prefs.resolution == resolution_pref::ignore_duplicates || p.write.columns.empty()) {
      s += " DO NOTHING";
    } else {
      s += " DO UPDATE SET ";
      for (std::size_t i = 0; i < p.write.columns.size(); ++i) {
        if (i > 0) s += ", ";
        ident(s, p.write.columns[i]->name);
        s += " = EXCLUDED.";
        ident(s, p.write.columns[i]->name);
      }
    }
  }
  return s;
}

// The context has no child aliases, so these filters must not test an embedded child. An empty
// filter list gives no WHERE at all, and the root's order, limit and offset play no part.
std::string write_filters(writer& w, const plan& p, const std::string& alias) {
  node_context ctx;
  ctx.alias = alias;
  std::string s;
  for (const plan_logic& f : p.root.filters) {
    s += s.empty() ? " WHERE " : " AND ";
    s += logic_sql(w, p.root, ctx, f);
  }
  return s;
}

std::string update_core(writer& w, const plan& p, const std::string& alias) {
  const table_info& t = *p.root.table;
  std::string s = "UPDATE " + qualified(t.name) + " AS " + quoted(alias) + " SET ";
  // SET needs at least one column. Its targets are written without the alias, because PostgreSQL
  // does not accept a table-qualified name there.
  for (std::size_t i = 0; i < p.write.columns.size(); ++i) {
    if (i > 0) s += ", ";
    ident(s, p.write.columns[i]->name);
    s += " = \"_b\".";
    ident(s, p.write.columns[i]->name);
  }
  // Here rows_json has to be a single object, unlike the array insert_core unpacks. It yields one
  // row, joined to every row the filters select.
  s += " FROM json_populate_record(NULL::" + qualified(t.name) + ", " + w.bind(p.write.rows_json) +
       "::json) AS \"_b\"";
  return s + write_filters(w, p, alias);
}

std::string delete_core(writer& w, const plan& p, const std::string& alias) {
  return "DELETE FROM " + qualified(p.root.table->name) + " AS " + quoted(alias) + write_filters(w, p, alias);
}

statement build_write(const plan& p) {
  writer w;
  statement st;
  if (p.what == action::update && p.write.empty) {
    // Nothing to set: no statement touches the table, and no row counts as changed.
    st.text = "SELECT NULL::bigint AS \"total\", 0::bigint AS \"n\", '[]'::text AS \"body\"";
    return st;
  }
  const std::string alias = "_t";
  std::string core;
  if (p.what == action::insert) {
    core = insert_core(w, p, alias);
  } else if (p.what == action::update) {
    core = update_core(w, p, alias);
  } else {
    core = delete_core(w, p, alias);
  }
  if (p.prefs.ret == return_pref::minimal) {
    st.text = std::move(core);
    st.bare = true;
    st.params = std::move(w.params);
    return st;
  }
  // Returns the whole row, so build_node can read from the CTE as if it were the table.
  core += " RETURNING " + quoted(alias) + ".*";
  node_options opt;
  opt.from_item = "\"_w\"";
  opt.filters = false;
  std::string body;
  if (p.prefs.ret == return_pref::headers_only) {
    // Only the key is needed, for the Location header.
    plan_node keys;
    keys.table = p.root.table;
    for (const column_info* c : p.write.returned_key) {
      plan_output o;
      o.column = c;
      o.name = c->name;
      keys.outputs.push_back(o);
    }
    const node_sql n = build_node(w, keys, opt);
    body = "SELECT " + n.select_list + " " + n.from_where + " LIMIT 1";
  } else {
    // Works on a copy without paging, so the answer covers all written rows. Embedded children are
    // read from their tables under the statement's own snapshot and do not show changes made by
    // this same write.
    plan_node shown = p.root;
    shown.order.clear();
    shown.limit.reset();
    shown.offset.reset();
    const node_sql n = build_node(w, shown, opt);
    body = "SELECT " + n.select_list + " " + n.from_where;
  }
  // Keeps the column order of read_envelope, since outcome_of reads both by position.
  st.text = "WITH \"_w\" AS (" + core + ") SELECT NULL::bigint AS \"total\", count(*) AS \"n\", "
            "COALESCE(json_agg(\"_r\"), '[]')::text AS \"body\" FROM (" + body + ") AS \"_r\"";
  st.params = std::move(w.params);
  return st;
}

// ---- function calls -------------------------------------------------------------------------

/// `json_to_record($1) AS "_a"(...)` and the call with named arguments taken from it.
std::pair<std::string, std::string> call_parts(writer& w, const plan& p) {
  const function_info& fn = *p.call.fn;
  std::string source;
  std::string call = qualified(fn.name) + "(";
  // The whole body becomes the one positional argument, cast to the declared type of args[0], so
  // the function must have at least one argument.
  if (p.call.whole_body) {
    call += w.bind(p.call.args_json) + "::" + fn.args[0].type;
  } else if (!p.call.args.empty()) {
    // For arguments a and b of type integer, source is json_to_record($1::json) AS "_a"("a"
    // integer, "b" integer) and the call passes "a" := "_a"."a", "b" := "_a"."b". Arguments
    // missing from call.args are left to the function's defaults.
    source = "json_to_record(" + w.bind(p.call.args_json) + "::json) AS \"_a\"(";
    for (std::size_t i = 0; i < p.call.args.size(); ++i) {
      const function_arg& a = *p.call.args[i];
      if (i > 0) {
        source += ", ";
        call += ", ";
      }
      // The type text comes from the catalogue (format_type), never from the request.
      source += quoted(a.name) + " " + a.type;
      call += quoted(a.name) + " := \"_a\"." + quoted(a.name);
    }
    source += ")";
  }
  call += ")";
  return {source, call};
}

statement build_call(const plan& p) {
  writer w;
  statement st;
  const function_info& fn = *p.call.fn;
  auto [source, call] = call_parts(w, p);
  const std::string from = source.empty() ? "" : " FROM " + source;
  if (fn.returns == return_kind::none) {
    // The call sits in a fourth column so that it runs; outcome_of reads only the first three.
    st.text = "SELECT NULL::bigint AS \"total\", 1::bigint AS \"n\", NULL::text AS \"body\", " + call +
              " AS \"result\"" + from;
  } else if (fn.returns == return_kind::scalar && !fn.returns_set) {
    // to_json of a null result is null itself, so COALESCE turns it into the JSON text null.
    st.text = "SELECT NULL::bigint AS \"total\", 1::bigint AS \"n\", COALESCE(to_json(" + call +
              ")::text, 'null') AS \"body\"" + from;
  } else if (fn.returns == return_kind::scalar) {
    std::string tail;
    std::optional<long> limit = p.root.limit;
    if (p.max_rows && (!limit || *limit > *p.max_rows)) limit = p.max_rows;
    if (limit) tail += " LIMIT " + w.bind(std::to_string(*limit));
    if (p.root.offset) tail += " OFFSET " + w.bind(std::to_string(*p.root.offset));
    // LATERAL lets the call read its arguments from "_a". For a function returning plain values
    // the alias names the column too, so "_f" is the value itself.
    const std::string items = (source.empty() ? "" : source + " CROSS JOIN LATERAL ") + call + " AS \"_f\"";
    st.text = "SELECT " + std::string(p.prefs.count ? "(SELECT count(*) FROM " + items + ")" : "NULL::bigint") +
              " AS \"total\", count(*) AS \"n\", " +
              (p.head ? "NULL::text" : "COALESCE(json_agg(\"_r\".\"v\"), '[]')::text") +
              " AS \"body\" FROM (SELECT \"_f\" AS \"v\" FROM " + items + tail + ") AS \"_r\"";
  } else {
    node_options opt;
    // build_node appends the alias after this text, so it lands on the function call and not on
    // the argument record.
    opt.from_item = (source.empty() ? "" : source + " CROSS JOIN LATERAL ") + call;
    // A function that returns a single row gets no cap.
    opt.max_rows = fn.returns_set ? p.max_rows : std::nullopt;
    const node_sql n = build_node(w, p.root, opt);
    st.text = read_envelope(n, p.prefs.count, !p.head);
  }
  st.params = std::move(w.params);
  return st;
}

}  // namespace

void append_ident(std::string& out, std::string_view name) {
  out.push_back('"');
  for (char c : name) {
    // Doubling an inner quote keeps it inside the identifier: a"b becomes "a""b".
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

statement build_statement(const plan& p) {
  if (p.what == action::call) return build_call(p);
  // Whatever is neither a call nor a read is a write; build_write treats any action but insert and
  // update as a delete, so a new action needs its own branch.
  if (p.what != action::read) return build_write(p);
  writer w;
  node_options opt;
  opt.from_item = qualified(p.root.table->name);
  opt.max_rows = p.max_rows;
  const node_sql n = build_node(w, p.root, opt);
  statement st;
  st.text = read_envelope(n, p.prefs.count, !p.head);
  st.params = std::move(w.params);
  return st;
}

}  // namespace nerith::rest
