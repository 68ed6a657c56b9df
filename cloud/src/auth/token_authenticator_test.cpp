/*
 * Checks that caching verified tokens does not change any answer, and that the cache keeps to its
 * size. The authenticator tests sign their own tokens and move a fake clock, while the last test
 * drives token_cache directly.
 */
#include "auth/token_authenticator.hpp"

#include <gtest/gtest.h>

#include "auth/jwt.hpp"

namespace nerith::auth {
namespace {

constexpr std::int64_t k_start = 1'800'000'000;
const std::string k_secret = "a-test-secret-that-is-long-enough-for-hs256";

// The lambda holds the address of this object, so a copy or move would leave authn reading the old
// object's clock.
struct clocked {
  std::int64_t now = k_start;
  token_authenticator authn{k_secret, [this] { return now; }};
};

// The remembered answer must be the one a fresh verification gives, at every moment of the
// token's life: repeated, after its expiry (with the skew), and before its nbf.
TEST(token_authenticator, a_remembered_token_obeys_its_times_as_a_fresh_one_does) {
  struct moment {
    const char* name;
    std::int64_t offset;
    bool accepted;
  };
  // The expected skew is 30 seconds on both sides. The token expires at offset 60, so 90 is the
  // last accepted second and 91 the first refused one; before nbf, -30 passes and -31 does not.
  const moment moments[] = {
      {"before nbf minus skew", -31, false},
      {"inside nbf skew", -30, true},
      {"issued", 0, true},
      {"again", 0, true},
      {"just before exp plus skew", 90, true},
      {"after exp plus skew", 91, false},
      {"long after", 10'000, false},
  };
  const std::string token =
      jwt_sign({{"sub", "u1"}, {"role", "authenticated"}, {"nbf", k_start}, {"exp", k_start + 60}},
               k_secret);
  // The warm run starts with the token cached, so its first moment, -31, meets an entry outside
  // its window.
  for (bool warm : {false, true}) {
    clocked c;
    if (warm) {
      ASSERT_TRUE(c.authn.from_token(token).ok());  // remembered at the start
    }
    for (const auto& m : moments) {
      c.now = k_start + m.offset;
      auto who = c.authn.from_token(token);
      EXPECT_EQ(who.ok(), m.accepted) << m.name << (warm ? " (warm)" : " (cold)");
      if (who.ok()) {
        EXPECT_EQ(who.value().user_id, "u1");
        EXPECT_EQ(who.value().role, "authenticated");
      }
    }
  }
}

TEST(token_authenticator, a_token_differing_from_a_remembered_one_is_verified_anew) {
  clocked c;
  const std::string token = jwt_sign({{"sub", "u1"}, {"role", "authenticated"}}, k_secret);
  ASSERT_TRUE(c.authn.from_token(token).ok());
  std::string forged = token;
  // Picks a letter other than the present one, so the forged text always differs from the cached
  // key.
  forged.back() = forged.back() == 'A' ? 'B' : 'A';
  EXPECT_FALSE(c.authn.from_token(forged).ok());
  const std::string other_key =
      jwt_sign({{"sub", "u1"}, {"role", "service_role"}}, "another-secret-0123456789abcdef");
  EXPECT_FALSE(c.authn.from_token(other_key).ok());
  // Signed with the right key, so only the role check can refuse it.
  const std::string bad_role = jwt_sign({{"sub", "u1"}, {"role", "postgres"}}, k_secret);
  EXPECT_FALSE(c.authn.from_token(bad_role).ok());
  EXPECT_FALSE(c.authn.from_token(bad_role).ok());  // refusals are never remembered as callers
  EXPECT_TRUE(c.authn.from_token(token).ok());
}

// With capacity 3, storing t3 finds three entries, empties the cache and leaves t3 alone. The size
// therefore runs 1, 2, 3, 1 and so on, and t9 ends up as the only entry.
TEST(token_cache, stays_within_its_capacity_and_keeps_answering) {
  token_cache cache(3);
  const jwt_window always{0, 100};
  for (int i = 0; i < 10; ++i) {
    common::auth_context who{"authenticated", "u" + std::to_string(i), "{}"};
    cache.remember("t" + std::to_string(i), who, always);
    EXPECT_LE(cache.size(), 3U);
    auto back = cache.find("t" + std::to_string(i), 50);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->user_id, "u" + std::to_string(i));
  }
  // The window includes its last second, 100, so 101 is the first miss.
  EXPECT_FALSE(cache.find("t9", 101).has_value());
  EXPECT_FALSE(cache.find("t9", 50).has_value());  // dropped once seen expired
}

}  // namespace
}  // namespace nerith::auth
