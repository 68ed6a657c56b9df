/*
 * Checks the shaped answers by passing hand-made plans and outcomes to shape_response, so no
 * database is involved. The read tests cover status, range and the single-object rule, and the
 * write tests cover status, body and the commit flag. The last test walks through combinations of
 * write options and compares commit_in_advance with the flag the finished answer carries, which
 * ties the two functions together.
 */
#include "rest/response.hpp"

#include <gtest/gtest.h>

namespace nerith::rest {
namespace {

std::string header(const common::http_response& r, const std::string& name) {
  for (const auto& [k, v] : r.headers) {
    if (k == name) return v;
  }
  return "<none>";
}

// Leaves the table pointer unset, which is fine for reads because shape_read does not look at it.
plan read_plan(std::optional<long> offset, bool count, bool object = false) {
  plan p;
  p.what = action::read;
  p.root.offset = offset;
  p.prefs.count = count;
  if (count) p.prefs.applied.push_back("count=exact");
  p.want_object = object;
  return p;
}

TEST(read_answers, status_and_content_range_follow_the_window) {
  // Each row gives the window asked for, the outcome, and the expected status and range. The last
  // two rows sit on either side of the limit: offset 10 of 10 is an empty 206, offset 11 of 10 is
  // a 416. The body plays no part in either expectation, so one `[]` serves them all.
  struct window_case {
    std::optional<long> offset;
    bool count;
    std::optional<long> total;
    long rows;
    int status;
    const char* range;
  } const cases[] = {
      {std::nullopt, false, std::nullopt, 3, 200, "0-2/*"},
      {std::nullopt, false, std::nullopt, 0, 200, "*/*"},
      {std::nullopt, true, 3, 3, 200, "0-2/3"},
      {std::nullopt, true, 0, 0, 200, "*/0"},
      {2, true, 10, 3, 206, "2-4/10"},
      {10, true, 10, 0, 206, "*/10"},
      {11, true, 10, 0, 416, "*/10"},
  };
  for (const auto& c : cases) {
    const plan p = read_plan(c.offset, c.count);
    const shaped s = shape_response(p, outcome{c.total, c.rows, std::string("[]")}, false);
    EXPECT_EQ(s.response.status, c.status) << c.range;
    EXPECT_EQ(header(s.response, "Content-Range"), c.range);
  }
}

TEST(read_answers, single_object_needs_exactly_one_row) {
  const plan p = read_plan(std::nullopt, false, true);
  const shaped one = shape_response(p, outcome{std::nullopt, 1, std::string("[{\"a\":1}]")}, false);
  EXPECT_EQ(one.response.status, 200);
  EXPECT_EQ(one.response.body, "{\"a\":1}");
  // Zero and two rows lie on either side of the one allowed. The refusal comes before the body is
  // read, so `[]` does for both.
  for (long rows : {0L, 2L}) {
    const shaped s = shape_response(p, outcome{std::nullopt, rows, std::string("[]")}, false);
    EXPECT_EQ(s.response.status, 406);
    EXPECT_FALSE(s.commit);
    // Older clients read "Results contain 0 rows" in the details as "no row".
    EXPECT_NE(s.response.body.find("Results contain " + std::to_string(rows) +
                                   " rows, application/vnd.pgrst.object+json requires 1 row"),
              std::string::npos);
    EXPECT_NE(s.response.body.find("PGRST116"), std::string::npos);
  }
}

// One plan is changed step by step, so each block inherits the settings left by those above it;
// moving a block changes what it tests.
TEST(write_answers, statuses_bodies_and_rollbacks) {
  plan p;
  p.what = action::insert;
  p.prefs.ret = return_pref::minimal;
  shaped s = shape_response(p, outcome{std::nullopt, 2, std::nullopt}, false);
  EXPECT_EQ(s.response.status, 201);
  EXPECT_TRUE(s.response.body.empty());
  EXPECT_TRUE(s.commit);

  p.what = action::update;
  s = shape_response(p, outcome{std::nullopt, 2, std::nullopt}, false);
  EXPECT_EQ(s.response.status, 204);

  p.prefs.ret = return_pref::representation;
  s = shape_response(p, outcome{std::nullopt, 1, std::string("[{\"id\":1}]")}, false);
  EXPECT_EQ(s.response.status, 200);
  EXPECT_EQ(s.response.body, "[{\"id\":1}]");

  // A single-object write that touched two rows is refused and not kept.
  p.want_object = true;
  s = shape_response(p, outcome{std::nullopt, 2, std::string("[{},{}]")}, false);
  EXPECT_EQ(s.response.status, 406);
  EXPECT_FALSE(s.commit);

  p.want_object = false;
  p.prefs.strict = true;
  // Two rows against a limit of 1 is the smallest excess, and strict handling is what turns it
  // into an error.
  p.prefs.max_affected = 1;
  s = shape_response(p, outcome{std::nullopt, 2, std::string("[{},{}]")}, false);
  EXPECT_EQ(s.response.status, 400);
  EXPECT_FALSE(s.commit);

  // Clears the strict limit and the representation setting, so the requested rollback alone
  // accounts for the false flag.
  p.prefs = preferences{};
  p.prefs.rollback = true;
  s = shape_response(p, outcome{std::nullopt, 1, std::nullopt}, false);
  EXPECT_FALSE(s.commit);
}

TEST(unwrapping, takes_the_one_element_out_of_an_array) {
  // The inner array shows that the cut is made at the last closing bracket, not the first.
  EXPECT_EQ(unwrap_single("[{\"a\":[1,2]}]"), "{\"a\":[1,2]}");
  EXPECT_EQ(unwrap_single("[3]"), "3");
  EXPECT_EQ(unwrap_single("[]"), "null");
}

// A write whose COMMIT is sent with its statement must be one whose answer keeps it whatever
// the statement returns: for every plan the early answer covers, every outcome agrees.
TEST(write_answers, a_commit_known_in_advance_is_the_one_the_answer_gives) {
  // Counts the plans that get an early answer. Of the 144 write combinations 54 do: 3 actions, 2
  // rollback values, 3 pairs of strict and limit, and 3 return preferences, all without the
  // single-object request.
  int settled = 0;
  // Needed because an insert that returns headers only builds its Location from the table name.
  table_info table;
  table.name = "notes";
  for (action what : {action::insert, action::update, action::remove, action::read}) {
    for (bool object : {false, true}) {
      for (bool rollback : {false, true}) {
        for (bool strict : {false, true}) {
          for (std::optional<long> max_affected : {std::optional<long>{}, std::optional<long>{1}}) {
            for (return_pref ret :
                 {return_pref::minimal, return_pref::representation, return_pref::headers_only}) {
              plan p;
              p.what = what;
              p.root.table = &table;
              p.want_object = object;
              p.prefs.rollback = rollback;
              p.prefs.strict = strict;
              p.prefs.max_affected = max_affected;
              p.prefs.ret = ret;
              const auto early = commit_in_advance(p);
              if (what == action::read) {
                EXPECT_FALSE(early.has_value());
                continue;
              }
              if (!early) continue;
              ++settled;
              // The counts fall below, on and above both the single row and the limit of 1, so a
              // refusal that commit_in_advance overlooked would show up as a mismatch.
              for (long rows : {0L, 1L, 2L, 5L}) {
                const shaped s = shape_response(
                    p, outcome{std::nullopt, rows, std::string("[{\"id\":1}]")}, false);
                EXPECT_EQ(s.commit, *early)
                    << "rows " << rows << " object " << object << " strict " << strict;
              }
            }
          }
        }
      }
    }
  }
  // Without this the test would pass even if commit_in_advance gave no early answer at all, since
  // the loop would skip every comparison.
  EXPECT_GT(settled, 0);
  plan single;
  single.what = action::update;
  single.want_object = true;
  EXPECT_FALSE(commit_in_advance(single).has_value());
}

}  // namespace
}  // namespace nerith::rest
