/*
 * Runs filter strings through parse_filter and then matches against JSON rows, so parsing and
 * comparison are tested together. The remaining tests cover refused strings, the empty filter and
 * separators inside a value.
 */
#include "realtime/row_filter.hpp"

#include <gtest/gtest.h>

namespace nerith::realtime {
namespace {

using nlohmann::json;

TEST(row_filter, matches_rows_like_sql_would) {
  const json row = {{"user_id", "6f1c-a"}, {"n", 10},      {"flag", true},
                    {"gone", nullptr},     {"price", 2.5}, {"name", "b,c"}};
  // The text "10.0" equals the number 10 because both sides parse as numbers. The null column
  // fails even neq. Unquoted, (b,c) is two values, neither equal to "b,c".
  const std::pair<const char*, bool> cases[] = {
      {"user_id=eq.6f1c-a", true},
      {"user_id=eq.6f1c-b", false},
      {"user_id=neq.6f1c-b", true},
      {"n=eq.10", true},
      {"n=eq.10.0", true},
      {"n=gt.9", true},
      {"n=gt.10", false},
      {"n=gte.10", true},
      {"n=lt.9", false},  // numeric, not text
      {"n=lte.9", false},
      {"flag=eq.true", true},
      {"flag=eq.false", false},
      {"gone=eq.null", false},
      {"gone=neq.x", false},
      {"missing=eq.1", false},
      {"price=eq.2.5", true},
      {"n=in.(1,10,100)", true},
      {"n=in.(1,2)", false},
      {"name=in.(\"b,c\",d)", true},
      {"name=in.(b,c)", false},
  };
  for (const auto& [text, expected] : cases) {
    // The ASSERT lines stop the test before an error or an absent filter is dereferenced.
    auto f = parse_filter(text);
    ASSERT_TRUE(f.ok()) << text << ": " << f.error();
    ASSERT_TRUE(f.value().has_value()) << text;
    EXPECT_EQ(f.value()->matches(row), expected) << text;
  }
}

TEST(row_filter, parse_errors_and_empty_filter) {
  auto none = parse_filter("");
  ASSERT_TRUE(none.ok());
  EXPECT_FALSE(none.value().has_value());
  // In order: no equals sign, no column, no dot, an unknown operator, no parentheses, and a quote
  // left open.
  for (const char* bad :
       {"user_id", "=eq.1", "user_id=eq", "user_id=like.a%", "n=in.1,2", "n=in.(\"open"}) {
    EXPECT_FALSE(parse_filter(bad).ok()) << bad;
  }
}

TEST(row_filter, value_may_contain_dots_and_equals) {
  auto f = parse_filter("email=eq.a.b=c@x.org");
  ASSERT_TRUE(f.ok());
  EXPECT_TRUE(f.value()->matches(json{{"email", "a.b=c@x.org"}}));
}

}  // namespace
}  // namespace nerith::realtime
