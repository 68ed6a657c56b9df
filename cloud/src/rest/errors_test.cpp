/*
 * Checks how error codes become HTTP statuses and what the JSON error body looks like. One
 * table-driven test runs codes through status_for_code, which tries the request errors first and
 * then falls back to the SQLSTATE rules. The others build an api_error by hand and inspect the
 * response that error_response makes of it.
 */
#include "rest/errors.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nerith::rest {
namespace {

TEST(error_table, maps_sqlstates_and_own_codes_to_statuses) {
  // Some rows pin down precedence: 53400 gives 500 from its exact entry, while 53300 gets 503 from
  // class 53. PT402 takes its status from its digits, and PTabc falls back to 400.
  struct status_case {
    const char* code;
    bool anonymous;
    int status;
  } const cases[] = {
      {"23505", false, 409},
      {"23503", false, 409},
      {"42501", true, 401},
      {"42501", false, 403},
      {"42703", false, 400},
      {"42P01", false, 404},
      {"42883", false, 404},
      {"25006", false, 405},
      {"P0001", false, 400},
      {"PT402", false, 402},
      {"PTabc", false, 400},
      {"08006", false, 503},
      {"53300", false, 503},
      {"53400", false, 500},
      {"40001", false, 500},
      {"XX000", false, 500},
      {"28000", false, 403},
      {"22P02", false, 400},
      {"23502", false, 400},
      {"23514", false, 400},
      {"PGRST116", false, 406},
      {"PGRST103", false, 416},
      {"PGRST201", false, 300},
      {"PGRST202", false, 404},
      {"PGRST002", false, 503},
      {"PGRST205", false, 404},
      {"PGRST204", false, 400},
      // A database that is stopping, crashing or starting: try again, not a server fault.
      {"57P01", false, 503},
      {"57P02", false, 503},
      {"57P03", false, 503},
      {"57014", false, 500},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(status_for_code(c.code, c.anonymous), c.status)
        << c.code << (c.anonymous ? " anon" : "");
  }
}

TEST(error_table, body_keeps_the_four_fields_with_nulls) {
  const auto r = error_response(
      api_error{"23505", "duplicate key", "Key (id)=(1) already exists.", "", false}, false);
  EXPECT_EQ(r.status, 409);
  const auto body = nlohmann::json::parse(r.body);
  EXPECT_EQ(body["code"], "23505");
  EXPECT_EQ(body["message"], "duplicate key");
  EXPECT_EQ(body["details"], "Key (id)=(1) already exists.");
  // The presence check must stop the test first, since indexing a const json object with a missing
  // key is undefined.
  ASSERT_TRUE(body.contains("hint"));
  EXPECT_TRUE(body["hint"].is_null());
}

TEST(error_table, anonymous_refusals_ask_for_a_token) {
  const auto r =
      error_response(api_error{"42501", "permission denied for table x", "", "", false}, true);
  // The same code gives 403 to a signed-in caller, so the `true` argument decides this result.
  EXPECT_EQ(r.status, 401);
  bool challenged = false;
  for (const auto& [k, v] : r.headers)
    challenged = challenged || (k == "WWW-Authenticate" && v == "Bearer");
  EXPECT_TRUE(challenged);
}

TEST(error_table, structured_details_stay_json) {
  api_error e{"PGRST201", "ambiguous", R"([{"cardinality":"many-to-one"}])", "pick one", true};
  const auto body = nlohmann::json::parse(error_response(e, false).body);
  // Were the details sent as a string, indexing them below would throw, so the test stops here
  // instead.
  ASSERT_TRUE(body["details"].is_array());
  EXPECT_EQ(body["details"][0]["cardinality"], "many-to-one");
}

}  // namespace
}  // namespace nerith::rest
