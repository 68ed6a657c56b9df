/*
 * Checks the JSON shape scanner in two ways. For validity it feeds the same bytes to the scanner
 * and to the nlohmann parser and compares the two verdicts, so no expected result is written by
 * hand. For the kind, the decoded keys and the nesting limit, which the comparison does not cover,
 * it uses fixed expectations.
 */
#include "rest/json_shape.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace nerith::rest {
namespace {

// The scanner decides what a write body is; the full parser is the reference. Every case
// must be judged valid or invalid exactly as the full parser judges it.
TEST(json_shape, accepts_and_refuses_what_a_full_parser_does) {
  // The valid and invalid labels are not asserted; the verdict comes from the reference parser.
  // Raw literals hand their backslashes to the scanner, while ordinary ones carry real control
  // bytes and UTF-8. The literal with \xb1 is split because a hex escape would also swallow the
  // first letter of "ana".
  const std::vector<std::string> cases = {
      // valid
      R"({})",
      R"([])",
      R"({"a":1})",
      R"( { "a" : [1, 2.5, -3e+2, 0.0, 1E-9] , "b" : null } )",
      R"([{"a":"x"},{"a":"y"}])",
      R"("text")",
      R"(0)",
      R"(-0.5)",
      R"(true)",
      R"(false)",
      R"(null)",
      R"({"a":{"b":{"c":[[],[{}]]}}})",
      R"({"s":"esc \" \\ \/ \b \f \n \r \t \u00e9 \u20AC"})",
      "{\"s\":\"ma\xc3\xb1"
      "ana \xe2\x82\xac \xf0\x9f\x93\x96\"}",
      "\n\t{\"a\":1}\r\n",
      // invalid
      "",
      " ",
      "{",
      "}",
      "[",
      R"({"a"})",
      R"({"a":})",
      R"({"a":1,})",
      R"([1,])",
      R"({a:1})",
      R"({'a':1})",
      R"({"a":01})",
      R"({"a":1.})",
      R"({"a":.5})",
      R"({"a":1e})",
      R"({"a":+1})",
      R"({"a":-})",
      R"({"a":tru})",
      R"({"a":nul})",
      R"({"a":True})",
      R"({"a":1} x)",
      R"({"a":1}{})",
      R"({"a":"\x"})",
      R"({"a":"\u12"})",
      R"({"a":"\u12G4"})",
      "{\"a\":\"line\nbreak\"}",
      "{\"a\":\"tab\there\"}",
      R"({"a":"open)",
      "{\"a\":\"\xc3\"}",
      "{\"a\":\"\xc0\xaf\"}",
      "{\"a\":\"\xed\xa0\x80\"}",
      "{\"a\":\"\xf4\x90\x80\x80\"}",
      "{\"a\":\"\xff\"}",
      R"([1 2])",
      R"({"a":1 "b":2})",
      R"(NaN)",
      R"(Infinity)",
      "{\"a\":1}\0",
  };
  for (const std::string& text : cases) {
    // With exceptions off, a failed parse gives a discarded value instead of throwing, so one flag
    // holds the verdict.
    const bool reference = !nlohmann::json::parse(text, nullptr, false).is_discarded();
    EXPECT_EQ(scan_json_shape(text).has_value(), reference) << "body: " << text;
  }
}

TEST(json_shape, reports_the_rows_and_their_decoded_keys) {
  auto object = scan_json_shape(R"({"title":"T","body":"x","\u0062y":1,"nested":{"inner":1}})");
  ASSERT_TRUE(object.has_value());
  EXPECT_EQ(object->what, json_shape::kind::object);
  ASSERT_EQ(object->keys.size(), 1U);
  EXPECT_EQ(object->keys[0], (std::vector<std::string>{"title", "body", "by", "nested"}));

  auto rows = scan_json_shape(R"([{"a":1,"b":2},{"b":3,"a":{"c":1}}])");
  ASSERT_TRUE(rows.has_value());
  EXPECT_EQ(rows->what, json_shape::kind::array);
  EXPECT_TRUE(rows->all_objects);
  EXPECT_EQ(rows->keys, (std::vector<std::vector<std::string>>{{"a", "b"}, {"b", "a"}}));

  // A mixed array is still valid JSON; the flag leaves it to the caller to refuse it.
  auto mixed = scan_json_shape(R"([{"a":1},2])");
  ASSERT_TRUE(mixed.has_value());
  EXPECT_FALSE(mixed->all_objects);

  auto empty = scan_json_shape("[]");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->keys.empty());

  EXPECT_EQ(scan_json_shape(R"("text")")->what, json_shape::kind::other);
}

// Long plain runs are skipped a word at a time: a byte that matters must be seen at every
// offset inside such a run.
TEST(json_shape, sees_a_special_byte_wherever_it_falls_in_a_long_run) {
  // "\\n" is a backslash and an n, a valid escape, while the lone backslash ends up before a w,
  // which is not one.
  const std::vector<std::string> specials = {"\"",   "\\",       "\\n",  "\n",   "\x01",
                                             "\x1f", "\xc3\xb1", "\xff", "\x7f", " "};
  for (const std::string& special : specials) {
    for (std::size_t at = 0; at < 20; ++at) {
      // Offsets 0 to 19 in 24 letters leave at least five plain bytes after the insertion.
      std::string text = std::string(24, 'w');
      text.insert(at, special);
      const std::string body = "{\"content\":\"" + text + "\"}";
      const bool reference = !nlohmann::json::parse(body, nullptr, false).is_discarded();
      EXPECT_EQ(scan_json_shape(body).has_value(), reference)
          << "byte " << int(special[0]) << " at " << at;
    }
  }
}

TEST(json_shape, a_long_chapter_and_a_deep_nest) {
  const std::string chapter = R"({"content":")" + std::string(200'000, 'w') + R"("})";
  ASSERT_TRUE(scan_json_shape(chapter).has_value());
  EXPECT_EQ(scan_json_shape(chapter)->keys[0], std::vector<std::string>{"content"});
  // Deep nesting is refused instead of running the stack out.
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  // 100,000 levels are far past the limit of 512, and the 100 below are well within it.
  EXPECT_FALSE(scan_json_shape(deep).has_value());
  const std::string fine = std::string(100, '[') + std::string(100, ']');
  EXPECT_TRUE(scan_json_shape(fine).has_value());
}

}  // namespace
}  // namespace nerith::rest
