/*
 * Checks the codec in both directions against fixed pairs, then the texts decoding must refuse and
 * the padding it must accept.
 */
#include "auth/base64url.hpp"

#include <gtest/gtest.h>

namespace nerith::auth {
namespace {

TEST(base64url, encodes_the_standard_vectors_without_padding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg"},
      {"fo", "Zm8"},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg"},
      {"fooba", "Zm9vYmE"},
      {"foobar", "Zm9vYmFy"},
      // The two characters where base64url differs from base64 (+ and /).
      {"\xfb\xff", "-_8"},
  };
  for (const auto& [raw, encoded] : cases) {
    EXPECT_EQ(base64url_encode(raw), encoded) << raw;
    auto back = base64url_decode(encoded);
    ASSERT_TRUE(back.has_value()) << encoded;
    EXPECT_EQ(*back, raw);
  }
}

TEST(base64url, refuses_text_outside_the_alphabet_or_of_impossible_length) {
  // "Z" and "Zm9vY" leave one character over a group of four. "Zh" has a possible length, but 'h'
  // is 33, so its four leftover bits are 0001; only "Zg" may decode to "f".
  for (const char* bad : {"Zm9v+", "Zm9v/", "Zm 9v", "Z", "Zm9vY", "Zh"}) {
    EXPECT_FALSE(base64url_decode(bad).has_value()) << bad;
  }
}

TEST(base64url, accepts_padding) {
  auto v = base64url_decode("Zm8=");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(*v, "fo");
}

}  // namespace
}  // namespace nerith::auth
