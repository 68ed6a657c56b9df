/*
 * Checks the allow-list with a table of accepted and refused addresses, then the cloud's own
 * origin, then the order of preference among request, origin hint and default.
 */
#include "auth/redirect.hpp"

#include <gtest/gtest.h>

namespace nerith::auth {
namespace {

constexpr const char* k_own = "http://127.0.0.1:54321";

TEST(redirect, allows_only_local_pages) {
  // k_own is itself a loopback address, so the first row passes by the own-origin match, while the
  // other accepted http rows need the loopback rule.
  const std::pair<const char*, bool> cases[] = {
      {"http://127.0.0.1:54321/somewhere", true},
      {"http://127.0.0.1:1420/", true},
      {"http://127.0.0.1:1420", true},
      {"http://localhost:5173/#/reset", true},
      {"http://LOCALHOST:5173/", true},
      {"http://127.0.0.1/", true},
      {"nerith://localhost/", true},
      {"nerith://localhost", true},
      {"nerith://elsewhere/", false},
      {"https://127.0.0.1:1420/", false},  // not our scheme for loopback pages
      {"http://127.0.0.1.evil.test/", false},
      {"http://localhost.evil.test:80/", false},
      {"http://127.0.0.1:80@evil.test/", false},
      {"http://evil.test/?x=http://127.0.0.1:1420", false},
      {"http://127.0.0.1:99999999/", false},
      {"http://127.0.0.1:12ab/", false},
      {"http:\\\\evil.test", false},
      {"javascript:alert(1)", false},
      {"//127.0.0.1:1420/", false},
      {"", false},
  };
  for (const auto& [url, allowed] : cases) EXPECT_EQ(redirect_allowed(url, k_own), allowed) << url;
}

TEST(redirect, allows_the_clouds_own_origin_even_when_not_loopback_shaped) {
  // No other rule accepts https, so this passes only because scheme and authority equal the own
  // origin. The longer host below shows that a shared prefix is not enough.
  EXPECT_TRUE(redirect_allowed("https://cloud.example/app", "https://cloud.example"));
  EXPECT_FALSE(redirect_allowed("https://cloud.example.evil/app", "https://cloud.example"));
}

TEST(redirect, chooses_the_request_then_the_origin_then_the_default) {
  EXPECT_EQ(choose_redirect("http://127.0.0.1:1420/x", "http://localhost:3000", k_own,
                            "nerith://localhost/"),
            "http://127.0.0.1:1420/x");
  // A refused request falls through to the origin hint; in the next case both are refused and the
  // default remains.
  EXPECT_EQ(
      choose_redirect("https://evil.test/", "http://localhost:3000", k_own, "nerith://localhost/"),
      "http://localhost:3000");
  EXPECT_EQ(
      choose_redirect("https://evil.test/", "https://evil.test", k_own, "nerith://localhost/"),
      "nerith://localhost/");
  EXPECT_EQ(choose_redirect("", "", k_own, "nerith://localhost/"), "nerith://localhost/");
}

}  // namespace
}  // namespace nerith::auth
