/*
 * Pins the query-string helpers down by example: decoding, splitting into named values, and
 * encoding checked by decoding it back.
 */
#include "common/query_string.hpp"

#include <gtest/gtest.h>

namespace nerith::common {
namespace {

TEST(query_string, decodes_escapes_and_refuses_broken_ones) {
  // A percent sign needs two hex digits: 100% has none, %4 has one and %zz has no hex, so each is
  // refused whole.
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"a%20b", "a b"},       {"a+b", "a b"},
      {"%2Fx%2f", "/x/"},     {"%e2%82%ac", "\xe2\x82\xac"},
      {"100%", std::nullopt}, {"%4", std::nullopt},
      {"%zz", std::nullopt},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(percent_decode(in), out) << in;
  EXPECT_EQ(percent_decode("a+b", false), "a+b");
}

TEST(query_string, splits_pairs_keeping_the_first_of_a_name) {
  const auto q = parse_query(
      "grant_type=password&redirect_to=http%3A%2F%2F127.0.0.1%3A1420%2F&x=1&x=2&flag&&bad=%zz");
  EXPECT_EQ(q.at("grant_type"), "password");
  EXPECT_EQ(q.at("redirect_to"), "http://127.0.0.1:1420/");
  EXPECT_EQ(q.at("x"), "1");
  EXPECT_EQ(q.at("flag"), "");
  // A value that cannot be decoded is kept raw.
  EXPECT_EQ(q.at("bad"), "%zz");
  // The repeated x and the empty piece between && add no entry, which leaves five names.
  EXPECT_EQ(q.size(), 5u);
}

TEST(query_string, encodes_what_a_url_cannot_carry_and_round_trips) {
  const std::string raw = "nerith://localhost/a b?c=d&e#f€";
  const std::string encoded = percent_encode(raw);
  EXPECT_EQ(encoded.find_first_of(":/?&#= "), std::string::npos) << encoded;
  EXPECT_EQ(percent_decode(encoded), raw);
  EXPECT_EQ(percent_encode("AZaz09-_.~"), "AZaz09-_.~");
}

}  // namespace
}  // namespace nerith::common
