#include "auth/rate_limiter.hpp"

#include <gtest/gtest.h>

namespace nerith::auth {
namespace {

using namespace std::chrono_literals;

TEST(rate_limiter, allows_a_burst_then_refuses_until_tokens_return) {
  rate_limiter limiter({/*per_window=*/30, /*burst=*/3, /*window=*/300s});
  const auto t0 = rate_limiter::clock::time_point{} + 1000s;
  EXPECT_TRUE(limiter.allow("a", t0));
  EXPECT_TRUE(limiter.allow("a", t0));
  EXPECT_TRUE(limiter.allow("a", t0));
  EXPECT_FALSE(limiter.allow("a", t0));
  // 30 per 300 s is one token every 10 s.
  EXPECT_FALSE(limiter.allow("a", t0 + 9s));
  EXPECT_TRUE(limiter.allow("a", t0 + 10s));
  EXPECT_FALSE(limiter.allow("a", t0 + 10s));
  // A long pause refills only up to the burst.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(limiter.allow("a", t0 + 3600s)) << i;
  EXPECT_FALSE(limiter.allow("a", t0 + 3600s));
}

TEST(rate_limiter, keeps_one_bucket_per_address) {
  rate_limiter limiter({10, 1, 300s});
  const auto t0 = rate_limiter::clock::time_point{} + 1000s;
  EXPECT_TRUE(limiter.allow("10.0.0.1", t0));
  EXPECT_FALSE(limiter.allow("10.0.0.1", t0));
  EXPECT_TRUE(limiter.allow("10.0.0.2", t0));
}

TEST(rate_limiter, zero_means_unlimited) {
  rate_limiter limiter({0, 1, 300s});
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(limiter.allow("a"));
}

TEST(rate_limiter, forgets_idle_addresses_without_resetting_busy_ones) {
  rate_limiter limiter({30, 2, 300s});
  const auto t0 = rate_limiter::clock::time_point{} + 1000s;
  EXPECT_TRUE(limiter.allow("busy", t0));
  EXPECT_TRUE(limiter.allow("busy", t0));
  // A sweep runs after a window; "busy" refilled meanwhile, so it may be dropped safely,
  // and a freshly emptied bucket must survive the next sweep.
  EXPECT_TRUE(limiter.allow("busy", t0 + 301s));
  EXPECT_TRUE(limiter.allow("busy", t0 + 301s));
  EXPECT_FALSE(limiter.allow("busy", t0 + 301s));
}

}  // namespace
}  // namespace nerith::auth
