/*
 * Runs short request texts through the select, filter, logic, order, query-string and
 * whole-request parsers and compares each outcome with an expected rendering, field values or
 * error code. Tree-shaped results are first flattened to one string by recursive render helpers,
 * so a change in nesting or order shows as a plain string mismatch. ASSERT guards come before a
 * result's value or error is read, while EXPECT lets the remaining checks go on.
 */
#include "rest/grammar.hpp"

#include <gtest/gtest.h>

#include "rest/request.hpp"
#include "rest/url.hpp"

namespace nerith::rest {
namespace {

// A compact rendering of a select tree, so each case is one readable line.
std::string render(const std::vector<select_item>& items);

// Puts each path step after the name with its arrow, so a column data with steps a and b, the
// second as text, becomes data->a->>b. Names come out without quotes, so one holding a comma looks
// like two.
std::string render_field(const field& f) {
  std::string s = f.name;
  for (const json_step& st : f.path) s += (st.as_text ? "->>" : "->") + st.key;
  return s;
}

// A star returns at once and a column returns after its cast; what is left is treated as an
// embedded relation. The parts are added in the order the grammar writes them, which lets a case
// expect its own input back.
std::string render_item(const select_item& i) {
  std::string s;
  if (i.what == select_item::kind::star) return "*";
  if (!i.alias.empty()) s += i.alias + ":";
  if (i.what == select_item::kind::column) {
    s += render_field(i.col);
    if (!i.cast.empty()) s += "::" + i.cast;
    return s;
  }
  if (i.spread) s += "...";
  s += i.relation;
  for (const std::string& h : i.hints) s += "!" + h;
  // The join has a field of its own. If the parser also left the word inner among the hints, it
  // would be printed twice and the profiles case would fail.
  if (i.join == join_kind::inner) s += "!inner";
  return s + "(" + render(i.children) + ")";
}

std::string render(const std::vector<select_item>& items) {
  std::string s;
  for (const select_item& i : items) s += (s.empty() ? "" : ",") + render_item(i);
  return s;
}

struct select_case {
  const char* text;
  const char* expected;
};

TEST(select_grammar, reads_the_shapes_the_client_sends) {
  const select_case cases[] = {
      {"*", "*"},
      {"id,title", "id,title"},
      {"id, title ,  notes", "id,title,notes"},
      {"*,events(settings,name,status)", "*,events(settings,name,status)"},
      {"user_id,project_members(user_id,role),events(creator_id,event_hosts(user_id))",
       "user_id,project_members(user_id,role),events(creator_id,event_hosts(user_id))"},
      {"*,project_members!inner(*)", "*,project_members!inner(*)"},
      {"owner:profiles!projects_user_id_fkey!inner(name)", "owner:profiles!projects_user_id_fkey!inner(name)"},
      {"title,...events(name)", "title,...events(name)"},
      {"n:name::text,data->a->>b,data->0", "n:name::text,data->a->>b,data->0"},
      {"items->-1", "items->-1"},
      {"\"odd name\",\"a,b\"", "odd name,a,b"},
      {"tags::text[]", "tags::text[]"},
      {"project_members!inner()", "project_members!inner()"},
  };
  for (const select_case& c : cases) {
    auto r = parse_select(c.text);
    // A refused text ends the whole test here, because the next line reads r.value().
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().details;
    EXPECT_EQ(render(r.value()), c.expected) << c.text;
  }
}

TEST(select_grammar, refuses_broken_lists_with_a_parse_error) {
  const char* rejects[] = {"id,,title", "id,", "rel(", "rel(id", "a:", ":a", "id::", "id::in t",
                           "...title", "rel!(id)", "\"open", "id)", "a->", "x(y)z", "(id)"};
  for (const char* text : rejects) {
    auto r = parse_select(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error().code, "PGRST100") << text;
    // Other grammar failures share the same code, so the message has to name the select parameter.
    EXPECT_NE(r.error().message.find("select"), std::string::npos) << text;
  }
}

TEST(select_grammar, limits_embedding_depth) {
  std::string deep;
  // Forty nested embeds exceed the max_embed_depth of 16. The brackets balance around a plain
  // column, so depth is the one reason to refuse this text.
  for (int i = 0; i < 40; ++i) deep += "a(";
  deep += "id";
  for (int i = 0; i < 40; ++i) deep += ")";
  EXPECT_FALSE(parse_select(deep).ok());
}

// An operator that takes a list fills `list` and leaves `value` empty; a plain one leaves `list`
// empty.
struct filter_case {
  const char* text;
  filter_op op;
  bool negated;
  quantifier quant;
  const char* value;
  std::vector<std::string> list;
};

TEST(filter_grammar, reads_operators_values_and_lists) {
  // A plain value runs from the operator's dot to the end, so eq.a.b,c keeps a.b,c whole. Stars
  // become percent signs for like, also inside an any list. The braces of cs.{a,b} stay in the
  // value, whereas the quantified eq(all).{1,2} is split into two items.
  const filter_case cases[] = {
      {"eq.5", filter_op::eq, false, quantifier::none, "5", {}},
      {"eq.a.b,c", filter_op::eq, false, quantifier::none, "a.b,c", {}},
      {"neq.", filter_op::neq, false, quantifier::none, "", {}},
      {"gte.2026-01-01", filter_op::gte, false, quantifier::none, "2026-01-01", {}},
      {"like.*ab*", filter_op::like, false, quantifier::none, "%ab%", {}},
      {"is.NULL", filter_op::is, false, quantifier::none, "null", {}},
      {"not.is.null", filter_op::is, true, quantifier::none, "null", {}},
      {"in.(1,2,3)", filter_op::in, false, quantifier::none, "", {"1", "2", "3"}},
      {"in.()", filter_op::in, false, quantifier::none, "", {}},
      {"in.(\"a,b\",\"q\\\"x\",c)", filter_op::in, false, quantifier::none, "", {"a,b", "q\"x", "c"}},
      {"not.in.(x)", filter_op::in, true, quantifier::none, "", {"x"}},
      {"like(any).{a*,*b}", filter_op::like, false, quantifier::any, "", {"a%", "%b"}},
      {"eq(all).{1,2}", filter_op::eq, false, quantifier::all, "", {"1", "2"}},
      {"cs.{a,b}", filter_op::cs, false, quantifier::none, "{a,b}", {}},
      {"fts(english).cat", filter_op::fts, false, quantifier::none, "cat", {}},
  };
  for (const filter_case& c : cases) {
    auto r = parse_filter(c.text);
    ASSERT_TRUE(r.ok()) << c.text;
    EXPECT_EQ(r->op, c.op) << c.text;
    EXPECT_EQ(r->negated, c.negated) << c.text;
    EXPECT_EQ(r->quant, c.quant) << c.text;
    EXPECT_EQ(r->value, c.value) << c.text;
    EXPECT_EQ(r->list, c.list) << c.text;
  }
}

TEST(filter_grammar, refuses_unknown_operators_and_bad_lists) {
  // Well-formed parts can still be refused together: in takes no quantifier, like(any) needs a
  // braced list, and not may appear once.
  const char* rejects[] = {"5", "eqq.1", "eq", "is.maybe", "in.(1,2", "in.1,2", "not.", "eq(some).{1}",
                           "in(any).(1)", "like(any).a", "gt(x).1", "not.not.eq.1"};
  for (const char* text : rejects) {
    auto r = parse_filter(text);
    EXPECT_FALSE(r.ok()) << text;
  }
}

TEST(filter_grammar, caps_the_length_of_lists) {
  std::string huge = "in.(";
  // Writes 0 to 19999, twice the max_list_items of 10000, in a properly closed list, so its length
  // is what has to be refused. The ternary avoids a leading comma, which would make an empty item.
  for (int i = 0; i < 20000; ++i) huge += (i ? "," : "") + std::to_string(i);
  huge += ")";
  auto r = parse_filter(huge);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "PGRST100");
}

std::string render_logic(const logic_node& n) {
  std::string s = n.negated ? "not." : "";
  if (n.what == logic_node::kind::leaf) {
    // The operator is printed as its enum number, so the expected strings depend on the order of
    // filter_op: eq is 0, gt is 2, in is 12. Inserting an operator ahead of these changes them.
    s += render_field(n.leaf.col) + (n.leaf.negated ? ".not" : "") + "." + std::to_string(static_cast<int>(n.leaf.op)) +
         "=" + n.leaf.value;
    for (const auto& i : n.leaf.list) s += "|" + i;
    return s;
  }
  s += n.what == logic_node::kind::any_of ? "or(" : "and(";
  for (std::size_t i = 0; i < n.children.size(); ++i) s += (i ? "," : "") + render_logic(n.children[i]);
  return s + ")";
}

TEST(logic_grammar, reads_nested_trees) {
  struct logic_case {
    const char* text;
    // Stands in for the parameter's key, which the text does not hold: true for or=, false for
    // and=.
    bool any_of;
    const char* expected;
  } const cases[] = {
      {"(a.eq.1,b.gt.2)", true, "or(a.0=1,b.2=2)"},
      {"(a.eq.1,and(b.is.null,c.lt.3))", true, "or(a.0=1,and(b.10=null,c.4=3))"},
      {"(not.and(a.eq.1,b.eq.2),c.not.eq.3)", false, "and(not.and(a.0=1,b.0=2),c.not.0=3)"},
      {"(not.a.eq.1)", true, "or(a.not.0=1)"},
      {"(name.eq.\"a, (b)\")", true, "or(name.0=a, (b))"},
      {"(id.in.(1,\"2,3\"),tags.cs.{x,y})", true, "or(id.12=|1|2,3,tags.13={x,y})"},
      {"(data->>k.eq.v)", true, "or(data->>k.0=v)"},
  };
  for (const auto& c : cases) {
    auto r = parse_logic(c.text, c.any_of, false);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().details;
    EXPECT_EQ(render_logic(r.value()), c.expected) << c.text;
  }
}

TEST(logic_grammar, refuses_malformed_and_too_deep_trees) {
  // A group must hold at least one condition, so () and the nested and() are refused, unlike the
  // empty in.() list above.
  const char* rejects[] = {"a.eq.1", "(a.eq.1", "(a.eq.1,)", "()", "(and())", "(a.eq.1))", "(a)", "(or(a.eq.1)"};
  for (const char* text : rejects) EXPECT_FALSE(parse_logic(text, true, false).ok()) << text;
  std::string deep = "(";
  for (int i = 0; i < 40; ++i) deep += "or(";
  deep += "a.eq.1";
  for (int i = 0; i < 40; ++i) deep += ")";
  deep += ")";
  auto r = parse_logic(deep, true, false);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().code, "PGRST100");
  // Sixteen levels in all are still fine.
  std::string ok = "(";
  // The outer bracket is the first level, so 15 more groups reach 16 exactly and show that the
  // limit itself is accepted.
  for (int i = 0; i < max_logic_depth - 1; ++i) ok += "or(";
  ok += "a.eq.1";
  for (int i = 0; i < max_logic_depth - 1; ++i) ok += ")";
  ok += ")";
  EXPECT_TRUE(parse_logic(ok, true, false).ok());
}

TEST(order_grammar, reads_terms_with_direction_nulls_and_relations) {
  auto r = parse_order("order_index,created_at.desc,title.asc.nullsfirst,events(name).desc.nullslast,data->>k");
  ASSERT_TRUE(r.ok());
  const auto& t = r.value();
  // Asserted before the terms are indexed, as the lines below go up to t[4].
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[0].col.name, "order_index");
  EXPECT_FALSE(t[0].descending);
  EXPECT_TRUE(t[1].descending);
  EXPECT_EQ(t[2].nulls, nulls_order::first);
  EXPECT_EQ(t[3].relation, "events");
  EXPECT_EQ(t[3].col.name, "name");
  EXPECT_EQ(t[3].nulls, nulls_order::last);
  EXPECT_EQ(render_field(t[4].col), "data->>k");
  // An empty value is an error rather than an empty ordering, and so is an empty term before or
  // after a comma.
  for (const char* bad : {"", "a.up", "a,", "a(b", "a.desc.desc.x", ",a"}) {
    EXPECT_FALSE(parse_order(bad).ok()) << bad;
  }
}

TEST(query_string, decodes_plus_and_percent_escapes) {
  // A raw plus means a space, but %2B must stay a plus, so pluses may not be replaced after the
  // escapes are decoded. The empty piece between the two ampersands is dropped, which leaves four
  // pairs, and flag counts as a key without an equals sign.
  auto q = split_query("select=id%2Ctitle&title=eq.a+b&x=%2B&&flag");
  ASSERT_TRUE(q.has_value());
  ASSERT_EQ(q->size(), 4u);
  EXPECT_EQ((*q)[0].second, "id,title");
  EXPECT_EQ((*q)[1].second, "eq.a b");
  EXPECT_EQ((*q)[2].second, "+");
  EXPECT_EQ((*q)[3].first, "flag");
  // An escape needs two hex digits; a bad or cut-off one fails the whole query instead of passing
  // through as text.
  EXPECT_FALSE(split_query("a=%zz").has_value());
  EXPECT_FALSE(split_query("a=%4").has_value());
}

TEST(request_reading, sorts_parameters_into_their_roles) {
  common::http_request req;
  req.method = "GET";
  req.path = "/projects";
  req.query = "select=*,chapters(id)&id=eq.1&chapters.order=order_index.desc&chapters.limit=3&limit=10&"
              "offset=5&or=(a.eq.1,b.eq.2)&chapters.title=like.*x*&apikey=secret";
  req.headers["prefer"] = "count=exact, return=representation";
  req.headers["accept"] = "application/vnd.pgrst.object+json";
  auto r = read_request(req);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(r->target, "projects");
  EXPECT_EQ(r->what, action::read);
  EXPECT_TRUE(r->want_object);
  EXPECT_TRUE(r->prefs.count);
  EXPECT_EQ(r->prefs.ret, return_pref::representation);
  // These are id, the or tree and chapters.title in query order, which is why index 2 belongs to
  // chapters.
  ASSERT_EQ(r->filters.size(), 3u);  // apikey is never a filter
  EXPECT_EQ(r->filters[2].path, embed_path{"chapters"});
  ASSERT_EQ(r->orders.size(), 1u);
  EXPECT_EQ(r->orders[0].path, embed_path{"chapters"});
  // Three paging parameters give two entries, one for each path: the top-level limit and offset
  // share theirs.
  ASSERT_EQ(r->paging.size(), 2u);
}

TEST(request_reading, answers_bad_requests_with_their_codes) {
  // Each request should fail for a single reason, so the code shows which check caught it: a
  // reversed range gives PGRST103, a negative limit PGRST100.
  struct reject_case {
    const char* method;
    const char* path;
    const char* query;
    const char* header;
    const char* value;
    const char* code;
  } const cases[] = {
      {"PUT", "/projects", "", "", "", "PGRST117"},
      {"PATCH", "/rpc/fn", "", "", "", "PGRST117"},
      {"GET", "/", "", "", "", "PGRST125"},
      {"GET", "/a/b", "", "", "", "PGRST125"},
      {"GET", "/projects", "", "accept-profile", "private", "PGRST106"},
      {"GET", "/projects", "", "accept", "text/csv", "PGRST107"},
      {"GET", "/projects", "limit=-1", "", "", "PGRST100"},
      {"GET", "/projects", "limit=ten", "", "", "PGRST100"},
      {"GET", "/projects", "id=zz.1", "", "", "PGRST100"},
      {"GET", "/projects", "select=a,,b", "", "", "PGRST100"},
      {"GET", "/projects", "", "prefer", "handling=strict, colour=blue", "PGRST122"},
      {"GET", "/projects", "", "range", "5-2", "PGRST103"},
      {"POST", "/projects", "columns=a,,b", "", "", "PGRST100"},
  };
  for (const auto& c : cases) {
    common::http_request req;
    req.method = c.method;
    req.path = c.path;
    req.query = c.query;
    // An empty name marks a case that sends no header.
    if (*c.header != '\0') req.headers[c.header] = c.value;
    auto r = read_request(req);
    ASSERT_FALSE(r.ok()) << c.method << " " << c.path << "?" << c.query;
    EXPECT_EQ(r.error().code, c.code) << c.method << " " << c.path << "?" << c.query;
  }
}

TEST(request_reading, lenient_preferences_ignore_unknown_ones) {
  // Without handling=strict the unknown colour is skipped, whereas the strict row in the table
  // above fails with PGRST122.
  const std::string header = "colour=blue, return=minimal, count=planned, resolution=ignore-duplicates, missing=default";
  auto p = read_preferences(&header);
  ASSERT_TRUE(p.ok());
  EXPECT_TRUE(p->count);
  EXPECT_EQ(p->resolution, resolution_pref::ignore_duplicates);
  EXPECT_TRUE(p->missing_default);
  EXPECT_EQ(p->applied.size(), 4u);  // everything but the unknown one is echoed
}

TEST(request_reading, range_header_sets_the_window) {
  common::http_request req;
  req.method = "GET";
  req.path = "/projects";
  req.headers["range"] = "10-19";
  auto r = read_request(req);
  ASSERT_TRUE(r.ok());
  // Both ends are kept as sent: 10-19 stores 19, not a length of 10.
  EXPECT_EQ(r->range_from, 10);
  EXPECT_EQ(r->range_to, 19);
}

}  // namespace
}  // namespace nerith::rest
