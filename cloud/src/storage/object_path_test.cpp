/*
 * Checks the key, escape and bucket rules with one table and a few direct calls. Each table row is
 * one run of the parameterised test: a row with an expected key must be accepted and match it
 * exactly, while a row with nullopt must be refused, whatever the message says. One decoding test
 * passes its results on to normalise_key, since a key is only judged after its escapes are gone.
 */
#include "storage/object_path.hpp"

#include <gtest/gtest.h>

namespace nerith::storage {
namespace {

struct key_case {
  std::string input;
  std::optional<std::string> expected;  // nullopt: refused
};

class normalise_key_cases : public ::testing::TestWithParam<key_case> {};

TEST_P(normalise_key_cases, gives_canonical_key_or_refuses) {
  const auto& c = GetParam();
  auto r = normalise_key(c.input);
  if (c.expected) {
    ASSERT_TRUE(r.ok()) << c.input << ": " << r.error();
    EXPECT_EQ(r.value(), *c.expected);
  } else {
    EXPECT_FALSE(r.ok()) << c.input << " was accepted as " << r.value();
  }
}

// The NUL row passes its length because a plain literal would end at the NUL and become "a". The
// rows of 255 and 256 bytes sit on either side of the segment limit. "a//b/./c.txt" loses an empty
// and a "." segment and becomes "a/b/c.txt".
INSTANTIATE_TEST_SUITE_P(
    keys, normalise_key_cases,
    ::testing::Values(key_case{"a.png", "a.png"}, key_case{"u1/avatar-1.png", "u1/avatar-1.png"},
                      key_case{"a//b/./c.txt", "a/b/c.txt"}, key_case{"dir/", "dir"},
                      key_case{"café/ñ.txt", "café/ñ.txt"}, key_case{"..", std::nullopt},
                      key_case{"a/../../etc/passwd", std::nullopt}, key_case{"a/..", std::nullopt},
                      key_case{"/etc/passwd", std::nullopt}, key_case{"a\\..\\b", std::nullopt},
                      key_case{std::string("a\0b", 3), std::nullopt},
                      key_case{"a\nb", std::nullopt}, key_case{"a\x7f", std::nullopt},
                      key_case{"\xc0\xae\xc0\xae/x", std::nullopt},  // overlong "." in UTF-8
                      key_case{"a\xc2\x85z", std::nullopt},          // C1 control
                      key_case{"", std::nullopt}, key_case{"./", std::nullopt},
                      key_case{std::string(256, 'x'), std::nullopt},
                      key_case{std::string(255, 'x'), std::string(255, 'x')},
                      key_case{std::string(4, 'a') + "/" + std::string(1020, 'b'), std::nullopt}));

TEST(percent_decode, decodes_escapes_and_refuses_broken_ones) {
  // An escaped slash decodes to a real one, so it separates segments like any other.
  EXPECT_EQ(percent_decode("a%2Fb%20c+d").value(), "a/b c+d");
  EXPECT_EQ(percent_decode("%2e%2e").value(), "..");
  EXPECT_FALSE(percent_decode("a%2").ok());
  EXPECT_FALSE(percent_decode("a%").ok());
  EXPECT_FALSE(percent_decode("%zz").ok());
}

TEST(percent_decode, encoded_traversal_is_still_refused_after_decoding) {
  // Decodes to "a/../../secret" without an error; the parent segments are refused only by
  // normalise_key, so its check has to come after decoding.
  auto d = percent_decode("a/%2e%2e/%2E%2E/secret");
  ASSERT_TRUE(d.ok());
  EXPECT_FALSE(normalise_key(d.value()).ok());
  auto nul = percent_decode("a%00.png");
  ASSERT_TRUE(nul.ok());
  EXPECT_FALSE(normalise_key(nul.value()).ok());
}

TEST(check_bucket_id, accepts_plain_ids_only) {
  for (const char* ok : {"avatars", "wiki-assets", "wiki_assets", "b.1"}) {
    EXPECT_TRUE(check_bucket_id(ok).ok()) << ok;
  }
  for (const char* bad : {"", ".tmp", "..", "a/b", "a b", "a%2f", "x\\y"}) {
    EXPECT_FALSE(check_bucket_id(bad).ok()) << bad;
  }
  // One byte over the limit of 63.
  EXPECT_FALSE(check_bucket_id(std::string(64, 'a')).ok());
}

}  // namespace
}  // namespace nerith::storage
