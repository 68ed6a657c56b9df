/*
 * Parses the select, filter, logic, order and name-list texts of a table request into the
 * structures of ast.hpp. Each public function puts a cursor on its text and passes it to the read_
 * helpers, which move the shared position forward and return false at the first mismatch. They do
 * not rewind on failure, so the error can report where reading stopped. A parse succeeds only if
 * the whole text was consumed. The results own copies of their strings and may outlive the text.
 * Nesting of embeds and logic groups is capped because both are read by recursion.
 */
#include "rest/grammar.hpp"

#include <array>
#include <cctype>
#include <string>

namespace nerith::rest {

namespace {

using common::fail;

/// Reads a text left to right; every parser below works on one.
struct cursor {
  // Only a view: the caller's buffer must outlive the cursor.
  std::string_view text;
  // Offset of the next unread character, at most text.size(). Keep it within that bound, because
  // starts() calls substr, which throws when the offset lies past the end.
  std::size_t pos = 0;

  bool done() const { return pos >= text.size(); }
  // Returns '\0' past the end, so lookahead needs no bounds check. A NUL byte in the text looks
  // the same; callers that must tell them apart also ask done().
  char peek(std::size_t ahead = 0) const {
    return pos + ahead < text.size() ? text[pos + ahead] : '\0';
  }
  bool starts(std::string_view s) const { return text.substr(pos).starts_with(s); }
  bool eat(char c) {
    // Without the done() test, eat('\0') would match at the end and push the position past it.
    if (peek() != c || done()) return false;
    ++pos;
    return true;
  }
  // All or nothing: on a mismatch the position stays where it was, so alternatives can be tried
  // one after another.
  bool eat(std::string_view s) {
    if (!starts(s)) return false;
    pos += s.size();
    return true;
  }
  void skip_spaces() {
    while (!done() && (text[pos] == ' ' || text[pos] == '\t' || text[pos] == '\n' ||
                       text[pos] == '\r')) {
      ++pos;
    }
  }
};

/// Characters that end an unquoted name anywhere in the grammar.
bool ends_name(const cursor& c) {
  const char ch = c.peek();
  switch (ch) {
    // Only the real end of the text ends the name here; a NUL byte inside it counts as an ordinary
    // character.
    case '\0': return c.done();
    case ',': case '.': case ':': case '(': case ')': case '!': case '"':
    case ' ': case '\t': case '\n': case '\r':
      return true;
    // A dash ends a name only as the start of an arrow, so `my-col->a` yields the name `my-col`.
    case '-': return c.peek(1) == '>';
    default: return false;
  }
}

std::string describe(const cursor& c) {
  if (c.done()) return "unexpected end of input";
  // Positions are reported from 1. For the select text `a,,b` reading stops at offset 2, which is
  // reported as position 3.
  return "unexpected \"" + std::string(1, c.peek()) + "\" at position " + std::to_string(c.pos + 1);
}

parse_error error_in(std::string_view what, std::string_view text, const cursor& c) {
  return parse_error{"PGRST100",
                     "failed to parse " + std::string(what) + " (" + std::string(text) + ")",
                     describe(c), ""};
}

/// `"quoted \" text"`: backslash escapes the next character. Assumes the opening quote is next.
bool read_quoted(cursor& c, std::string& out) {
  // Characters are appended to `out` without clearing it, so callers pass an empty string.
  if (!c.eat('"')) return false;
  while (!c.done()) {
    const char ch = c.peek();
    ++c.pos;
    // A backslash that is the last character has nothing to escape; it is taken as itself and the
    // text then fails as unterminated.
    if (ch == '\\' && !c.done()) {
      out.push_back(c.peek());
      ++c.pos;
    } else if (ch == '"') {
      return true;
    } else {
      out.push_back(ch);
    }
  }
  return false;  // unterminated
}

/// A bare or quoted name; empty when none is there.
bool read_name(cursor& c, std::string& out) {
  out.clear();
  // Quoting lets a name contain separators, as in `"a.b"`, but an empty pair of quotes is refused
  // like a missing name.
  if (c.peek() == '"' && !c.done()) return read_quoted(c, out) && !out.empty();
  const std::size_t start = c.pos;
  while (!c.done() && !ends_name(c)) ++c.pos;
  out.assign(c.text.substr(start, c.pos - start));
  return !out.empty();
}

/// `->key` / `->>key` steps after a column name.
bool read_json_path(cursor& c, std::vector<json_step>& path) {
  while (c.starts("->")) {
    json_step step;
    // The longer arrow must be tried first because `->` is a prefix of it. In `a->b->>c`, step b
    // stays json and step c is text.
    step.as_text = c.eat("->>");
    if (!step.as_text) c.eat("->");
    // A negative array index such as `->-1` is a valid key.
    std::string key;
    if (c.peek() == '-' && !c.starts("->")) {
      ++c.pos;
      if (!read_name(c, key)) return false;
      key.insert(key.begin(), '-');
    } else if (!read_name(c, key)) {
      return false;
    }
    step.key = std::move(key);
    path.push_back(std::move(step));
  }
  return true;
}

bool read_field(cursor& c, field& f) {
  if (!read_name(c, f.name)) return false;
  return read_json_path(c, f.path);
}

/// `::type` — letters, digits and underscores, optionally followed by `[]`.
bool read_cast(cursor& c, std::string& out) {
  const std::size_t start = c.pos;
  while (!c.done() && (std::isalnum(static_cast<unsigned char>(c.peek())) != 0 || c.peek() == '_')) {
    ++c.pos;
  }
  // Checks the spelling only, not whether the type exists. `int4[]` is taken whole, while
  // `numeric(10,2)` stops at the parenthesis and the surrounding parse then fails there.
  if (c.pos == start) return false;
  c.eat("[]");
  out.assign(c.text.substr(start, c.pos - start));
  return true;
}

// ---- select ---------------------------------------------------------------------------------

bool read_select_list(cursor& c, std::vector<select_item>& out, int depth, bool nested);

// Reads the first name before knowing what it is; the character after it decides. In
// `total:amount::text` the single colon makes `total` the alias, `amount` becomes the column and
// `text` the cast.
bool read_select_item(cursor& c, select_item& item, int depth) {
  c.skip_spaces();
  if (c.eat('*')) {
    item.what = select_item::kind::star;
    return true;
  }
  item.spread = c.eat("...");
  std::string first;
  if (!read_name(c, first)) return false;
  c.skip_spaces();
  // A double colon starts a cast, so `id::text` must not be taken for an alias `id`.
  if (c.peek() == ':' && c.peek(1) != ':') {
    ++c.pos;
    c.skip_spaces();
    item.alias = std::move(first);
    // The dots may stand before the alias or after it; either place marks the spread.
    if (!item.spread) item.spread = c.eat("...");
    if (!read_name(c, first)) return false;
    c.skip_spaces();
  }
  if (c.peek() == '!' || c.peek() == '(') {
    item.what = select_item::kind::embed;
    item.relation = std::move(first);
    // The words `inner` and `left` set the join, the last one winning; other words are kept as
    // hints in order. `rel!fk_a!inner(id)` gives the hint `fk_a` and an inner join.
    while (c.eat('!')) {
      std::string hint;
      if (!read_name(c, hint)) return false;
      if (hint == "inner") {
        item.join = join_kind::inner;
      } else if (hint == "left") {
        item.join = join_kind::left;
      } else {
        item.hints.push_back(std::move(hint));
      }
    }
    if (!c.eat('(')) return false;
    // Bounds the recursion that request text can cause. The top level is depth 0, so children of
    // the first embed are read at depth 1.
    if (depth + 1 > max_embed_depth) return false;
    if (!read_select_list(c, item.children, depth + 1, true)) return false;
    return c.eat(')');
  }
  if (item.spread) return false;  // only relations can be spread
  item.what = select_item::kind::column;
  item.col.name = std::move(first);
  if (!read_json_path(c, item.col.path)) return false;
  c.skip_spaces();
  if (c.eat("::")) {
    if (!read_cast(c, item.cast)) return false;
  }
  return true;
}

// Leaves a closing parenthesis unread: the embed that opened it consumes it, and at the top level
// it makes parse_select fail. A trailing comma fails too, since another item must follow.
bool read_select_list(cursor& c, std::vector<select_item>& out, int depth, bool nested) {
  c.skip_spaces();
  // `rel()` selects nothing from the child: it is there only to filter the parent.
  if (nested && c.peek() == ')') return true;
  while (true) {
    select_item item;
    if (!read_select_item(c, item, depth)) return false;
    out.push_back(std::move(item));
    c.skip_spaces();
    if (!c.eat(',')) return true;
  }
}

// ---- filters --------------------------------------------------------------------------------

struct op_name {
  std::string_view name;
  filter_op op;
};
// An operator is reachable from a request only through its spelling here. Names are compared whole
// and in exact case, so `eq` cannot shadow another entry and the order is free.
constexpr std::array<op_name, 25> op_names{{
    {"eq", filter_op::eq},       {"neq", filter_op::neq},     {"gt", filter_op::gt},
    {"gte", filter_op::gte},     {"lt", filter_op::lt},       {"lte", filter_op::lte},
    {"like", filter_op::like},   {"ilike", filter_op::ilike}, {"match", filter_op::match},
    {"imatch", filter_op::imatch}, {"is", filter_op::is},     {"isdistinct", filter_op::isdistinct},
    {"in", filter_op::in},       {"cs", filter_op::cs},       {"cd", filter_op::cd},
    {"ov", filter_op::ov},       {"sl", filter_op::sl},       {"sr", filter_op::sr},
    {"nxl", filter_op::nxl},     {"nxr", filter_op::nxr},     {"adj", filter_op::adj},
    {"fts", filter_op::fts},     {"plfts", filter_op::plfts}, {"phfts", filter_op::phfts},
    {"wfts", filter_op::wfts},
}};

bool quantifiable(filter_op op) {
  switch (op) {
    case filter_op::eq: case filter_op::neq: case filter_op::gt: case filter_op::gte:
    case filter_op::lt: case filter_op::lte: case filter_op::like: case filter_op::ilike:
    case filter_op::match: case filter_op::imatch:
      return true;
    default:
      return false;
  }
}

bool is_text_search(filter_op op) {
  return op == filter_op::fts || op == filter_op::plfts || op == filter_op::phfts ||
         op == filter_op::wfts;
}

/// `*` stands for `%` in patterns, so callers need not percent-encode it.
std::string pattern_value(std::string v) {
  // Used for like and ilike only; values of match and imatch keep their asterisks. `*son*` becomes
  // `%son%`, and there is no escape for a literal asterisk.
  for (char& ch : v) {
    if (ch == '*') ch = '%';
  }
  return v;
}

/// A list `(a,"b,c")` or `{a,b}`; quoted items may contain the separators.
bool read_list(cursor& c, char open, char close, std::vector<std::string>& out) {
  if (!c.eat(open)) return false;
  if (c.eat(close)) return true;
  while (true) {
    // Tested before each item, so a list of exactly max_list_items passes and one more item fails.
    if (out.size() >= max_list_items) return false;
    std::string item;
    if (c.peek() == '"' && !c.done()) {
      if (!read_quoted(c, item)) return false;
    } else {
      const std::size_t start = c.pos;
      while (!c.done() && c.peek() != ',' && c.peek() != close) ++c.pos;
      // Bare items are kept as written, spaces included, and may be empty: `(a,,b)` gives three
      // items, the middle one empty.
      item.assign(c.text.substr(start, c.pos - start));
    }
    out.push_back(std::move(item));
    if (c.eat(close)) return true;
    if (!c.eat(',')) return false;
  }
}

/// `[not.]op[(modifier)].` — everything before the value.
bool read_operator(cursor& c, condition& cond) {
  std::string word;
  if (!read_name(c, word)) return false;
  // The optional negation only sets a flag; the operator itself is then read as the next word. So
  // `not.eq(any).` ends up negated, with op eq and quantifier any.
  if (word == "not") {
    cond.negated = true;
    if (!c.eat('.') || !read_name(c, word)) return false;
  }
  const op_name* found = nullptr;
  for (const op_name& o : op_names) {
    if (o.name == word) found = &o;
  }
  if (found == nullptr) return false;
  cond.op = found->op;
  if (c.eat('(')) {
    std::string modifier;
    if (!read_name(c, modifier) || !c.eat(')')) return false;
    if (is_text_search(cond.op)) {
      cond.fts_config = std::move(modifier);
    } else if (quantifiable(cond.op) && modifier == "any") {
      cond.quant = quantifier::any;
    } else if (quantifiable(cond.op) && modifier == "all") {
      cond.quant = quantifier::all;
    } else {
      // An unsuitable modifier is an error rather than ignored: `eq(any)` passes, but `cs(any)`
      // does not.
      return false;
    }
  }
  return c.eat('.');
}

// Rewrites the value in lower case on success, so `is.NULL` is stored as `null` and later code
// meets only these five spellings.
bool valid_is_value(std::string& v) {
  std::string lower;
  for (char ch : v) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(ch))));
  if (lower == "null" || lower == "not_null" || lower == "true" || lower == "false" ||
      lower == "unknown") {
    v = std::move(lower);
    return true;
  }
  return false;
}

/// The value after the operator. Inside a logic tree (`nested`) a bare value ends at a `,`
/// or `)` outside braces; at the top level it is the rest of the parameter, taken as written.
bool read_value(cursor& c, condition& cond, bool nested) {
  if (cond.op == filter_op::in) {
    return read_list(c, '(', ')', cond.list);
  }
  if (cond.quant != quantifier::none) {
    if (!read_list(c, '{', '}', cond.list)) return false;
    if (cond.op == filter_op::like || cond.op == filter_op::ilike) {
      for (std::string& item : cond.list) item = pattern_value(std::move(item));
    }
    return true;
  }
  std::string value;
  if (!nested) {
    // Commas, quotes and parentheses have no meaning here: `eq.a,"b"` gives the value `a,"b"`.
    // Moving to the end satisfies the caller's check that everything was read.
    value.assign(c.text.substr(c.pos));
    c.pos = c.text.size();
  } else if (c.peek() == '"' && !c.done()) {
    if (!read_quoted(c, value)) return false;
  } else {
    const std::size_t start = c.pos;
    // Counts open braces and brackets. In `(tags.cs.{a,b},id.eq.1)` the comma after `a` is met at
    // depth 1 and kept, so the value is `{a,b}` and the next comma ends it.
    int depth = 0;
    while (!c.done()) {
      const char ch = c.peek();
      if (ch == '{' || ch == '[') ++depth;
      if ((ch == '}' || ch == ']') && depth > 0) --depth;
      if (depth == 0 && (ch == ',' || ch == ')')) break;
      ++c.pos;
    }
    value.assign(c.text.substr(start, c.pos - start));
  }
  if (cond.op == filter_op::is && !valid_is_value(value)) return false;
  if (cond.op == filter_op::like || cond.op == filter_op::ilike) value = pattern_value(value);
  cond.value = std::move(value);
  return true;
}

// ---- logic trees ----------------------------------------------------------------------------

bool read_logic_items(cursor& c, logic_node& parent, int depth);

bool read_logic_item(cursor& c, logic_node& node, int depth) {
  c.skip_spaces();
  if (c.eat("not.")) node.negated = true;
  // The parenthesis is part of the test so that a column named `or`, as in `or.eq.1`, is still
  // read as a leaf. Only the word is consumed; read_logic_items expects the parenthesis.
  if (c.starts("and(") || c.starts("or(")) {
    node.what = c.eat("and") ? logic_node::kind::all_of : logic_node::kind::any_of;
    if (node.what == logic_node::kind::any_of) c.eat("or");
    if (depth + 1 > max_logic_depth) return false;
    return read_logic_items(c, node, depth + 1);
  }
  node.what = logic_node::kind::leaf;
  // A negation written before the column (`not.a.eq.1`) and after it (`a.not.eq.1`) mean the same.
  const bool outer_not = node.negated;
  // For a leaf the negation moves into the condition, so the node's own flag is meaningful only on
  // groups.
  node.negated = false;
  if (!read_field(c, node.leaf.col) || !c.eat('.')) return false;
  if (!read_operator(c, node.leaf) || !read_value(c, node.leaf, true)) return false;
  // Toggling rather than setting makes two negations cancel: `not.a.not.eq.1` ends up not negated.
  if (outer_not) node.leaf.negated = !node.leaf.negated;
  return true;
}

// At least one item is required, because an empty group `()` fails when its first item finds no
// column name.
bool read_logic_items(cursor& c, logic_node& parent, int depth) {
  if (!c.eat('(')) return false;
  while (true) {
    logic_node child;
    if (!read_logic_item(c, child, depth)) return false;
    parent.children.push_back(std::move(child));
    c.skip_spaces();
    if (c.eat(')')) return true;
    if (!c.eat(',')) return false;
  }
}

// ---- order ----------------------------------------------------------------------------------

bool read_order_term(cursor& c, order_term& term) {
  c.skip_spaces();
  std::string name;
  if (!read_name(c, name)) return false;
  if (c.eat('(')) {
    term.relation = std::move(name);
    if (!read_field(c, term.col) || !c.eat(')')) return false;
  } else {
    term.col.name = std::move(name);
    if (!read_json_path(c, term.col.path)) return false;
  }
  // The words may come in either order, and a repeated setting is overwritten by the later one.
  // `name.desc.nullslast` sets both the direction and the place of nulls.
  while (c.eat('.')) {
    std::string word;
    if (!read_name(c, word)) return false;
    if (word == "asc") {
      term.descending = false;
    } else if (word == "desc") {
      term.descending = true;
    } else if (word == "nullsfirst") {
      term.nulls = nulls_order::first;
    } else if (word == "nullslast") {
      term.nulls = nulls_order::last;
    } else {
      return false;
    }
  }
  c.skip_spaces();
  return true;
}

}  // namespace

common::result<std::vector<select_item>, parse_error> parse_select(std::string_view text) {
  cursor c{text};
  std::vector<select_item> items;
  // An empty select is valid and gives no items, unlike an empty order or name list, which fails
  // for want of a first name.
  if (text.empty()) return items;
  if (!read_select_list(c, items, 0, false) || !c.done()) {
    return fail(error_in("select parameter", text, c));
  }
  return items;
}

// Takes the operator and value only, such as `not.eq.5`; the condition's column is left empty for
// the caller to fill.
common::result<condition, parse_error> parse_filter(std::string_view text) {
  cursor c{text};
  condition cond;
  if (!read_operator(c, cond) || !read_value(c, cond, false) || !c.done()) {
    return fail(error_in("filter", text, c));
  }
  return cond;
}

common::result<logic_node, parse_error> parse_logic(std::string_view text, bool any_of,
                                                    bool negated) {
  cursor c{text};
  logic_node root;
  root.what = any_of ? logic_node::kind::any_of : logic_node::kind::all_of;
  root.negated = negated;
  // The text starts at the parenthesis, as in `(a.eq.1,b.eq.2)`, since the kind of group arrives
  // as an argument. Depth starts at 1 because the root itself is the first level.
  if (!read_logic_items(c, root, 1) || !c.done()) {
    return fail(error_in("logic tree", text, c));
  }
  return root;
}

common::result<std::vector<order_term>, parse_error> parse_order(std::string_view text) {
  cursor c{text};
  std::vector<order_term> terms;
  while (true) {
    order_term term;
    if (!read_order_term(c, term)) return fail(error_in("order", text, c));
    terms.push_back(std::move(term));
    // Tested after a complete term, so a trailing comma leads to another read and fails there.
    if (c.done()) return terms;
    if (!c.eat(',')) return fail(error_in("order", text, c));
  }
}

common::result<field, parse_error> parse_field(std::string_view text) {
  cursor c{text};
  field f;
  if (!read_field(c, f) || !c.done()) return fail(error_in("filter", text, c));
  return f;
}

// `what` only names the parameter in the error message; it does not affect parsing.
common::result<std::vector<std::string>, parse_error> parse_name_list(std::string_view text,
                                                                      std::string_view what) {
  cursor c{text};
  std::vector<std::string> names;
  while (true) {
    c.skip_spaces();
    std::string name;
    if (!read_name(c, name)) return fail(error_in(what, text, c));
    names.push_back(std::move(name));
    c.skip_spaces();
    if (c.done()) return names;
    if (!c.eat(',')) return fail(error_in(what, text, c));
  }
}

}  // namespace nerith::rest
