/*
 * Signs tokens with a known secret and verifies them at chosen times: one that must pass, a table
 * of damaged or untimely ones that must fail with the right message, and the exact edges of the
 * clock skew. The time is passed in as a constant, so no result depends on the real clock.
 */
#include "auth/jwt.hpp"

#include <gtest/gtest.h>

#include "auth/base64url.hpp"

namespace nerith::auth {
namespace {

constexpr std::int64_t k_now = 1'800'000'000;
const std::string k_secret = "a-test-secret-that-is-long-enough-for-hs256";

// Swaps one of the three parts (index 0 to 2) and keeps the others as they are. The signature is
// not computed again, so a changed payload no longer fits it. The token must contain two dots.
std::string replace_part(const std::string& token, int index, const std::string& value) {
  const auto a = token.find('.');
  const auto b = token.find('.', a + 1);
  std::string parts[3] = {token.substr(0, a), token.substr(a + 1, b - a - 1), token.substr(b + 1)};
  parts[index] = value;
  return parts[0] + "." + parts[1] + "." + parts[2];
}

TEST(jwt, a_signed_token_verifies_and_keeps_its_claims) {
  const auto token =
      jwt_sign({{"sub", "u1"}, {"role", "authenticated"}, {"exp", k_now + 60}}, k_secret);
  auto claims = jwt_verify(token, k_secret, k_now);
  ASSERT_TRUE(claims.ok()) << claims.error();
  EXPECT_EQ(claims.value()["sub"], "u1");
  EXPECT_EQ(claims.value()["role"], "authenticated");
}

TEST(jwt, refuses_forged_damaged_and_stale_tokens) {
  const nlohmann::json good = {{"sub", "u1"}, {"role", "authenticated"}, {"exp", k_now + 60}};
  const auto token = jwt_sign(good, k_secret);
  // A raised role under the old signature shows that the payload is covered by the HMAC.
  nlohmann::json admin = good;
  admin["role"] = "service_role";
  const std::string none_header = base64url_encode(R"({"alg":"none","typ":"JWT"})");
  const std::string hs512_header = base64url_encode(R"({"alg":"HS512","typ":"JWT"})");

  struct fault {
    const char* name;
    std::string token;
    std::int64_t now;
    const char* message_part;
  };
  // Each message shows which check stopped the token, so the table also fixes their order. The
  // swapped "[1,2]" payload fails on the signature, before its shape is looked at. The cut
  // signature has 41 of its 43 characters, a length base64url cannot have. The expired case lies
  // one second beyond exp plus the default skew of 30.
  const fault cases[] = {
      {"other secret", jwt_sign(good, "another-secret"), k_now, "signature"},
      {"payload swapped", replace_part(token, 1, base64url_encode(admin.dump())), k_now,
       "signature"},
      {"signature cut", token.substr(0, token.size() - 2), k_now, "signature"},
      {"alg none, empty signature", replace_part(replace_part(token, 0, none_header), 2, ""), k_now,
       "algorithm"},
      {"alg HS512 header", replace_part(token, 0, hs512_header), k_now, "algorithm"},
      {"two parts", token.substr(0, token.rfind('.')), k_now, "three parts"},
      {"four parts", token + ".x", k_now, "three parts"},
      {"not base64", "!!!.@@@.###", k_now, "header"},
      {"expired past the skew", jwt_sign(good, k_secret), k_now + 60 + 31, "expired"},
      {"not yet valid", jwt_sign({{"nbf", k_now + 120}}, k_secret), k_now, "not yet valid"},
      {"issued in the future", jwt_sign({{"iat", k_now + 120}}, k_secret), k_now, "future"},
      {"exp is text", jwt_sign({{"exp", "soon"}}, k_secret), k_now, "not a number"},
      {"claims not an object", replace_part(token, 1, base64url_encode("[1,2]")), k_now,
       "signature"},
  };
  for (const auto& c : cases) {
    // The signature cases rely on verifying with k_secret, whatever secret the token was signed
    // with.
    auto r = jwt_verify(c.token, k_secret, c.now);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_NE(r.error().find(c.message_part), std::string::npos) << c.name << ": " << r.error();
  }
}

TEST(jwt, tolerates_clock_skew_up_to_thirty_seconds) {
  // Both edges are exact. At k_now + 30 the exp is just within the skew and one second later it is
  // not; at k_now - 10 adding 30 gives k_now + 20, which equals iat and still passes.
  const auto token = jwt_sign({{"exp", k_now}, {"iat", k_now + 20}}, k_secret);
  EXPECT_TRUE(jwt_verify(token, k_secret, k_now + 30).ok());
  EXPECT_FALSE(jwt_verify(token, k_secret, k_now + 31).ok());
  EXPECT_TRUE(jwt_verify(token, k_secret, k_now - 10).ok());
}

}  // namespace
}  // namespace nerith::auth
