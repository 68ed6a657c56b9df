// The planner and SQL builder against a small hand-written catalogue: which statement a
// request becomes, which requests are refused, and that request text only ever reaches the
// statement as a bound parameter.
#include <gtest/gtest.h>

#include "rest/plan.hpp"
#include "rest/request.hpp"
#include "rest/sql.hpp"

namespace nerith::rest {
namespace {

// The foreign keys are laid out so that several kinds of join turn up: `projects.event_id` points
// at one event, many `chapters` can point at one project, and `settings` uses its foreign key
// column as its primary key, so a project has at most one row there. `friendships` refers to
// `profiles` twice, which makes a plain embed ambiguous, and `notes` has no key to serve as an
// upsert target. The tests lean on such details, so adding a key, a default or a second foreign
// key here can change what they prove.
constexpr const char* schema_json = R"json({
  "tables": [
    {"name": "projects", "kind": "r", "pk": ["id"], "uniques": [["id"]], "columns": [
      {"name": "id", "type": "uuid", "notnull": true, "default": "gen_random_uuid()"},
      {"name": "user_id", "type": "uuid", "notnull": true, "default": "auth.uid()"},
      {"name": "title", "type": "text", "notnull": true},
      {"name": "data", "type": "jsonb"},
      {"name": "event_id", "type": "integer"}]},
    {"name": "events", "kind": "r", "pk": ["id"], "uniques": [["id"]], "columns": [
      {"name": "id", "type": "integer", "notnull": true},
      {"name": "name", "type": "text"}]},
    {"name": "chapters", "kind": "r", "pk": ["id"], "uniques": [["id"]], "columns": [
      {"name": "id", "type": "integer", "notnull": true},
      {"name": "project_id", "type": "uuid"},
      {"name": "title", "type": "text"},
      {"name": "order_index", "type": "integer", "default": "0"}]},
    {"name": "settings", "kind": "r", "pk": ["project_id"], "uniques": [["project_id"]], "columns": [
      {"name": "project_id", "type": "uuid", "notnull": true},
      {"name": "paper", "type": "text"}]},
    {"name": "profiles", "kind": "r", "pk": ["id"], "uniques": [["id"]], "columns": [
      {"name": "id", "type": "uuid", "notnull": true}, {"name": "name", "type": "text"}]},
    {"name": "friendships", "kind": "r", "pk": ["id"], "uniques": [["id"]], "columns": [
      {"name": "id", "type": "integer"}, {"name": "from_user", "type": "uuid"}, {"name": "to_user", "type": "uuid"}]},
    {"name": "notes", "kind": "r", "pk": [], "uniques": [], "columns": [
      {"name": "body", "type": "text"}]}
  ],
  "fks": [
    {"name": "projects_event_id_fkey", "table": "projects", "columns": ["event_id"], "ref_table": "events", "ref_columns": ["id"]},
    {"name": "chapters_project_id_fkey", "table": "chapters", "columns": ["project_id"], "ref_table": "projects", "ref_columns": ["id"]},
    {"name": "settings_project_id_fkey", "table": "settings", "columns": ["project_id"], "ref_table": "projects", "ref_columns": ["id"]},
    {"name": "friendships_from_fkey", "table": "friendships", "columns": ["from_user"], "ref_table": "profiles", "ref_columns": ["id"]},
    {"name": "friendships_to_fkey", "table": "friendships", "columns": ["to_user"], "ref_table": "profiles", "ref_columns": ["id"]}
  ],
  "functions": [
    {"name": "lookup", "volatility": "s", "set": false, "kind": "scalar", "type": "text",
     "args": [{"name": "p_username", "type": "text"}]},
    {"name": "pair", "volatility": "i", "set": true, "kind": "composite", "type": "record",
     "args": [{"name": "p_a", "type": "integer"}, {"name": "p_b", "type": "integer", "default": true}],
     "columns": [{"name": "a", "type": "integer"}, {"name": "total", "type": "integer"}]},
    {"name": "echo", "volatility": "i", "set": false, "kind": "scalar", "type": "json",
     "args": [{"name": "", "type": "json"}]},
    {"name": "touch", "volatility": "v", "set": false, "kind": "void", "type": "void", "args": []},
    {"name": "over", "volatility": "v", "set": false, "kind": "scalar", "type": "integer",
     "args": [{"name": "p_a", "type": "integer"}]},
    {"name": "over", "volatility": "v", "set": false, "kind": "scalar", "type": "integer",
     "args": [{"name": "p_a", "type": "text"}]}
  ],
  "types": ["int4", "int8", "text", "uuid", "jsonb", "json", "bool", "float8", "numeric"]
})json";

// Parsed on the first call and kept until the program ends. That lifetime matters: a plan holds
// pointers into the catalogue, so a catalogue local to one call would leave returned plans
// dangling. A mistake in the JSON throws with the parser's message, which fails the calling test.
const catalogue& schema() {
  static const catalogue cat = [] {
    auto c = catalogue::from_json(schema_json);
    if (!c) throw std::runtime_error(c.error());
    return std::move(c).value();
  }();
  return cat;
}

// Tests fill this by position, as {method, path, query, body, headers}, and leave off the tail
// they don't need, so reordering the fields would silently change their meaning. The query is
// written as it would stand in a URL, with percent escapes.
struct req_spec {
  std::string method = "GET";
  std::string path;
  std::string query;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Runs both stages, the reading of the request text and the check against the catalogue. A refusal
// by the first stage goes through `from_parse`, so a test can compare error codes without knowing
// which stage said no.
common::result<plan, api_error> plan_for(const req_spec& s) {
  common::http_request req;
  req.method = s.method;
  req.path = s.path;
  req.query = s.query;
  req.body = s.body;
  // The specs spell header names in lower case, as `read_request` does when it asks for `prefer`
  // or `accept`.
  for (const auto& [k, v] : s.headers) req.headers[k] = v;
  auto parsed = read_request(req);
  if (!parsed) return common::fail(from_parse(parsed.error()));
  return make_plan(schema(), std::move(parsed).value(), s.body);
}

// For requests that must succeed. A refusal throws its code and message, so the test fails with
// the reason instead of going on without a plan.
statement sql_for(const req_spec& s) {
  auto p = plan_for(s);
  if (!p) throw std::runtime_error(p.error().code + " " + p.error().message);
  return build_statement(p.value());
}

// Looks for a parameter equal to the whole of `v`; a part of a longer value doesn't count.
// Parameters are optional text, so a null one is skipped before it is read, and numbers are
// compared as text, `"5"` rather than 5.
bool has_param(const statement& st, const std::string& v) {
  for (const db::param& p : st.params) {
    if (p && *p == v) return true;
  }
  return false;
}

TEST(planning, reads_become_one_select_with_bound_values) {
  const statement st = sql_for({"GET", "/projects", "select=id,title&id=eq.abc&order=title.desc.nullslast&limit=5"});
  EXPECT_NE(st.text.find("FROM \"public\".\"projects\" AS \"n0\""), std::string::npos) << st.text;
  // The check stops at `$` and leaves out the parameter's number, so binding other values earlier
  // in the statement doesn't break it.
  EXPECT_NE(st.text.find("\"n0\".\"id\" = $"), std::string::npos) << st.text;
  EXPECT_NE(st.text.find("ORDER BY \"n0\".\"title\" DESC NULLS LAST"), std::string::npos) << st.text;
  EXPECT_NE(st.text.find("json_agg"), std::string::npos);
  EXPECT_TRUE(has_param(st, "abc"));
  EXPECT_TRUE(has_param(st, "5"));
  // Finding `abc` among the parameters is not enough, since it could have been written into the
  // text as well; this rules that out.
  EXPECT_EQ(st.text.find("abc"), std::string::npos);
}

// The cap is the default `max_rows` of 1000 in `plan_options`, and the smaller of cap and
// requested limit is what gets bound. No limit gives 1000, 5000 is lowered to 1000, and 3 stays 3
// with no 1000 bound beside it.
TEST(planning, top_level_reads_are_capped_at_the_row_limit) {
  EXPECT_TRUE(has_param(sql_for({"GET", "/projects", ""}), "1000"));
  EXPECT_TRUE(has_param(sql_for({"GET", "/projects", "limit=5000"}), "1000"));
  const statement small = sql_for({"GET", "/projects", "limit=3"});
  EXPECT_TRUE(has_param(small, "3"));
  EXPECT_FALSE(has_param(small, "1000"));
}

TEST(planning, embeds_follow_foreign_keys_in_both_directions) {
  auto p = plan_for({"GET", "/projects", "select=title,events(name),chapters(title),settings(paper)"});
  ASSERT_TRUE(p.ok()) << p.error().message;
  const auto& kids = p->root.children;
  // Stops the test on a wrong count, because the lines below index three children. They stand in
  // the order of the select list.
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_TRUE(kids[0].rel.to_one);   // projects.event_id -> events
  EXPECT_FALSE(kids[1].rel.to_one);  // chapters.project_id -> projects: many
  EXPECT_TRUE(kids[2].rel.to_one);   // settings keyed by project: one
  const statement st = build_statement(p.value());
  EXPECT_NE(st.text.find("row_to_json"), std::string::npos);
  EXPECT_NE(st.text.find("COALESCE("), std::string::npos);  // an empty to-many list is []
}

// Both requests turn on whether the embed produced a body, in opposite directions. `!inner` keeps
// a project only if a chapter matches, here one titled `x`, while `chapters=is.null` keeps the
// projects without any. In the key `chapters.title` the part before the dot is the embed and the
// rest its column; the bare key `chapters` tests the embed itself.
TEST(planning, inner_embeds_and_relation_tests_filter_the_parent) {
  const statement inner = sql_for({"GET", "/projects", "select=title,chapters!inner(title)&chapters.title=eq.x"});
  EXPECT_NE(inner.text.find("\"body\" IS NOT NULL"), std::string::npos) << inner.text;
  const statement anti = sql_for({"GET", "/projects", "select=title,chapters(title)&chapters=is.null"});
  EXPECT_NE(anti.text.find("\"body\" IS NULL"), std::string::npos) << anti.text;
}

TEST(planning, minimal_writes_have_no_returning_clause) {
  // RETURNING would make row-level SELECT rules apply to a plain insert.
  const statement minimal = sql_for({"POST", "/projects", "", R"({"title":"a"})"});
  EXPECT_TRUE(minimal.bare);
  EXPECT_EQ(minimal.text.find("RETURNING"), std::string::npos);
  // The same insert, now asking for the row back: the `Prefer` header is what turns `bare` off and
  // brings RETURNING in.
  const statement shown = sql_for({"POST", "/projects", "select=id", R"({"title":"a"})", {{"prefer", "return=representation"}}});
  EXPECT_FALSE(shown.bare);
  EXPECT_NE(shown.text.find("RETURNING"), std::string::npos);
}

TEST(planning, upserts_name_their_conflict_target) {
  const statement merge = sql_for({"POST", "/settings", "on_conflict=project_id", R"({"project_id":"p","paper":"a5"})",
                                   {{"prefer", "resolution=merge-duplicates"}}});
  EXPECT_NE(merge.text.find("ON CONFLICT (\"project_id\") DO UPDATE SET"), std::string::npos) << merge.text;
  EXPECT_NE(merge.text.find("\"paper\" = EXCLUDED.\"paper\""), std::string::npos);
  // No `on_conflict` is given here, so the target falls back to the primary key of `projects`,
  // which is `id`.
  const statement ignore = sql_for({"POST", "/projects", "", R"([{"id":"x","title":"t"}])",
                                    {{"prefer", "resolution=ignore-duplicates"}}});
  EXPECT_NE(ignore.text.find("ON CONFLICT (\"id\") DO NOTHING"), std::string::npos) << ignore.text;
}

// `columns` announces two columns while the row has only `title`, so the statement must decide per
// row whether a key is present. For `order_index` the fallback is its catalogue default, `(0)`.
// The key names used in that decision are bound as parameters too, which the last check shows.
TEST(planning, missing_default_fills_absent_keys_from_the_column_default) {
  const statement st = sql_for({"POST", "/chapters", "columns=title,order_index", R"([{"title":"a"}])",
                                {{"prefer", "missing=default"}}});
  EXPECT_NE(st.text.find("ELSE (0) END"), std::string::npos) << st.text;
  EXPECT_NE(st.text.find("ELSE NULL END"), std::string::npos) << st.text;  // title has no default
  EXPECT_TRUE(has_param(st, "order_index"));
}

// The JSON body travels as one parameter and is unpacked inside the statement by `json_to_record`,
// after which the arguments are passed by name. The body must therefore arrive unchanged, and the
// test compares it whole.
TEST(planning, function_calls_pick_their_shape) {
  const statement scalar = sql_for({"POST", "/rpc/lookup", "", R"({"p_username":"x"})"});
  EXPECT_NE(scalar.text.find("json_to_record"), std::string::npos);
  EXPECT_NE(scalar.text.find("\"p_username\" := \"_a\".\"p_username\""), std::string::npos) << scalar.text;
  EXPECT_TRUE(has_param(scalar, R"({"p_username":"x"})"));

  // `read_request` marks a POST as writing. The planner turns that round here because the
  // catalogue gives `lookup` the volatility `s`.
  auto stable = plan_for({"POST", "/rpc/lookup", "", R"({"p_username":"x"})"});
  ASSERT_TRUE(stable.ok());
  EXPECT_TRUE(stable->read_only);  // a stable function needs no write transaction

  // On a GET call, arguments and filters share the query string, and the function's signature
  // tells them apart: `p_a` is an argument, `total` is not. `p_b` may be left out because it has a
  // default, hence one argument and one filter.
  auto get = plan_for({"GET", "/rpc/pair", "p_a=1&total=gt.2&select=total"});
  ASSERT_TRUE(get.ok()) << get.error().message;
  EXPECT_EQ(get->root.filters.size(), 1u);  // `total` is a result column, not an argument
  EXPECT_EQ(get->call.args.size(), 1u);

  // An array has no keys to match against argument names. It is accepted because the one argument
  // of `echo` is unnamed and of type json, so it takes the body as it is.
  auto whole = plan_for({"POST", "/rpc/echo", "", R"([1,2])"});
  ASSERT_TRUE(whole.ok()) << whole.error().message;
  EXPECT_TRUE(whole->call.whole_body);
}

// `code` is compared exactly; the error's message is only printed when a check fails.
struct reject_case {
  req_spec req;
  const char* code;
};

TEST(planning, refuses_what_the_schema_does_not_have) {
  // Several cases depend on the fixture. `friendships` has two foreign keys to `profiles`
  // (PGRST201), both versions of `over` take a `p_a`, so the name can't choose between them
  // (PGRST203), and `title` is not unique, so it can't be a conflict target (42P10). The PATCH and
  // DELETE without a filter would touch the whole table and give 21000. Two insert rows with
  // different keys are refused as well, as no `columns` list says which to write.
  const reject_case cases[] = {
      {{"GET", "/nope", ""}, "PGRST205"},
      {{"GET", "/projects", "select=nope"}, "42703"},
      {{"GET", "/projects", "nope=eq.1"}, "42703"},
      {{"GET", "/projects", "order=nope"}, "42703"},
      {{"GET", "/projects", "select=title,chapters(nope)"}, "42703"},
      {{"GET", "/projects", "select=title,nowhere(id)"}, "PGRST200"},
      {{"GET", "/profiles", "select=id,friendships(id)"}, "PGRST201"},
      {{"GET", "/projects", "select=title&chapters.title=eq.x"}, "PGRST108"},
      {{"GET", "/projects", "select=title,...chapters(title)"}, "PGRST119"},
      {{"GET", "/projects", "select=title,chapters(id)&order=chapters(title)"}, "PGRST118"},
      {{"GET", "/projects", "select=title::nosuchtype"}, "42704"},
      {{"POST", "/projects", "", R"({"nope":1})"}, "PGRST204"},
      {{"POST", "/projects", "columns=title,nope", R"([{"title":"a"}])"}, "PGRST204"},
      {{"POST", "/projects", "", R"([{"title":"a"},{"id":"b"}])"}, "PGRST102"},
      {{"POST", "/projects", "", "{broken"}, "PGRST102"},
      {{"POST", "/projects", "", ""}, "PGRST102"},
      {{"POST", "/projects", "", "[1,2]"}, "PGRST102"},
      {{"PATCH", "/projects", "id=eq.1", "[]"}, "PGRST102"},
      {{"PATCH", "/projects", "", R"({"title":"all"})"}, "21000"},
      {{"DELETE", "/projects", ""}, "21000"},
      {{"POST", "/projects", "on_conflict=title", R"({"title":"a"})", {{"prefer", "resolution=merge-duplicates"}}}, "42P10"},
      {{"POST", "/notes", "", R"({"body":"a"})", {{"prefer", "resolution=merge-duplicates"}}}, "PGRST100"},
      {{"POST", "/rpc/lookup", "", R"({"p_other":1})"}, "PGRST202"},
      {{"POST", "/rpc/nothing", "", "{}"}, "PGRST202"},
      {{"POST", "/rpc/over", "", R"({"p_a":1})"}, "PGRST203"},
      {{"POST", "/rpc/lookup", "", "{oops"}, "PGRST102"},
      {{"GET", "/rpc/lookup", "p_username=x&p_username=y"}, "PGRST100"},
      {{"GET", "/rpc/lookup", "p_username=x&order=v"}, "PGRST100"},
  };
  for (const reject_case& c : cases) {
    auto p = plan_for(c.req);
    // An accepted request ends the loop, since there would be no error to read below. A wrong code
    // is only recorded, so the remaining cases still run.
    ASSERT_FALSE(p.ok()) << c.req.method << " " << c.req.path << "?" << c.req.query;
    EXPECT_EQ(p.error().code, c.code) << c.req.method << " " << c.req.path << "?" << c.req.query
                                      << " -> " << p.error().message;
  }
}

// The refusal has to help the caller choose: `details` is JSON that lists the candidates, and
// `hint` spells out the `table!constraint` form to send instead.
TEST(planning, ambiguous_embeds_list_the_candidates) {
  auto p = plan_for({"GET", "/profiles", "select=id,friendships(id)"});
  ASSERT_FALSE(p.ok());
  EXPECT_TRUE(p.error().details_is_json);
  EXPECT_NE(p.error().details.find("friendships_from_fkey"), std::string::npos);
  EXPECT_NE(p.error().hint.find("friendships!friendships_to_fkey"), std::string::npos);
  // A hint picks one of them.
  auto picked = plan_for({"GET", "/profiles", "select=id,friendships!friendships_to_fkey(id)"});
  ASSERT_TRUE(picked.ok()) << picked.error().message;
  // A column name works as a hint too. `from_user` belongs to just one of the two foreign keys, so
  // it settles the choice as well as the constraint name does.
  auto by_column = plan_for({"GET", "/profiles", "select=id,friendships!from_user(id)"});
  ASSERT_TRUE(by_column.ok()) << by_column.error().message;
}

// Hostile text in every place a request can carry a name or a value. Each must be refused or
// reach PostgreSQL only as a parameter: the marker never appears in the statement text.
TEST(planning, request_text_never_becomes_sql_text) {
  // `evil` is the decoded form of `e`: `%22` is the double quote, `%3B` the semicolon and `%20`
  // the space. The last check of this test compares against `evil`, so the two must be changed
  // together.
  const std::string evil = "x\"; drop table pwned; --";
  const std::string e = "x%22%3B%20drop%20table%20pwned%3B%20--";
  // The URL cases use percent escapes. The JSON bodies write the quote as `\"` instead, because a
  // body is not percent-decoded and a bare quote would merely end the string early.
  const req_spec cases[] = {
      {"GET", "/projects", "select=" + e},
      {"GET", "/projects", "select=" + e + ":title"},
      {"GET", "/projects", "select=x%3B%20drop%20table%20pwned%3B%20--:title"},
      {"GET", "/projects", "select=x%3B%20drop%20table%20pwned:events(name)"},
      {"GET", "/projects", "select=title::" + e},
      {"GET", "/projects", "select=data->" + e},
      {"GET", "/projects", "select=data->>" + e + "&data->>" + e + "=eq.1"},
      {"GET", "/projects", "select=*," + e + "(id)"},
      {"GET", "/projects", "select=*,chapters!" + e + "(id)"},
      {"GET", "/projects", "order=" + e},
      {"GET", "/projects", "order=data->" + e + ".desc"},
      {"GET", "/projects", e + "=eq.1"},
      {"GET", "/projects", "title=eq." + e},
      {"GET", "/projects", "title=in.(" + e + ",a)"},
      {"GET", "/projects", "title=like(any).{" + e + "}"},
      {"GET", "/projects", "or=(title.eq." + e + ",title.is.null)"},
      {"GET", "/projects", "or=(" + e + ".eq.1)"},
      {"GET", "/projects", "title=fts(" + e + ").cat"},
      {"GET", "/" + e, ""},
      {"POST", "/projects", "on_conflict=" + e, R"({"title":"a"})", {{"prefer", "resolution=merge-duplicates"}}},
      {"POST", "/projects", "columns=" + e, R"([{"title":"a"}])"},
      {"POST", "/projects", "", "{\"" + std::string("x\\\"; drop table pwned; --") + "\":1}"},
      {"POST", "/projects", "select=title", "{\"title\":\"" + std::string("x\\\"; drop table pwned; --") + "\"}",
       {{"prefer", "return=representation"}}},
      {"POST", "/rpc/" + e, "", "{}"},
      {"POST", "/rpc/lookup", "", "{\"" + std::string("x\\\"; drop table pwned; --") + "\":1}"},
      {"POST", "/rpc/lookup", "", "{\"p_username\":\"" + std::string("x\\\"; drop table pwned; --") + "\"}"},
      {"GET", "/rpc/lookup", "p_username=" + e},
      {"GET", "/rpc/pair", "p_a=1&" + e + "=eq.1"},
  };
  for (const req_spec& c : cases) {
    auto p = plan_for(c);
    // Skipping refusals means the loop would also pass if every request were refused. The check
    // after the loop covers that, as `sql_for` throws unless its request is planned.
    if (!p.ok()) continue;  // refused: fine
    const statement st = build_statement(p.value());
    // The marker is a plain word on purpose: quoting or escaping may change the quotes and
    // semicolons around it, but would leave `pwned` readable in the text.
    EXPECT_EQ(st.text.find("pwned"), std::string::npos) << c.method << " " << c.path << "?" << c.query << "\n" << st.text;
  }
  // The value cases did plan: the text went along as a parameter.
  const statement st = sql_for({"GET", "/projects", "title=eq." + e});
  EXPECT_TRUE(has_param(st, evil));
}

TEST(planning, aliases_keep_to_identifier_characters) {
  // `%C3%B1` is the UTF-8 form of ñ, so letters outside ASCII are allowed. The last case has
  // aliases on an embed and on a column within it.
  for (const char* ok : {"select=t:title", "select=t_1:title", "select=a%C3%B1o:title", "select=ev:events(n:name)"}) {
    EXPECT_TRUE(plan_for({"GET", "/projects", ok}).ok()) << ok;
  }
  // A space, a dot, a single quote (`%27`) and a semicolon are each refused.
  for (const char* bad : {"select=a%20b:title", "select=a.b:title", "select=a%27:title", "select=a;b:title"}) {
    auto p = plan_for({"GET", "/projects", bad});
    EXPECT_FALSE(p.ok()) << bad;
  }
}

// PostgreSQL reads a doubled quote inside a quoted identifier as one literal quote. A single one
// would end the name early and leave the rest to be read as SQL.
TEST(planning, quoted_identifiers_double_their_quotes) {
  std::string out;
  append_ident(out, "a\"b");
  EXPECT_EQ(out, "\"a\"\"b\"");
}

}  // namespace
}  // namespace nerith::rest
