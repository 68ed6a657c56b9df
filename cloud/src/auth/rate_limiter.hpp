#pragma once
// Per-address token buckets that slow down password guessing and mail flooding.
#include <chrono>
#include <map>
#include <mutex>
#include <string>

namespace nerith::auth {

/// How many requests one address may make: `per_window` spread over `window`, with at most
/// `burst` in a row. per_window == 0 switches the limit off.
struct rate_limit {
  double per_window = 0;
  double burst = 30;
  std::chrono::seconds window{300};
};

class rate_limiter {
 public:
  using clock = std::chrono::steady_clock;
  explicit rate_limiter(rate_limit limit) : m_limit(limit) {}

  /// Takes one token for `key`; false when the bucket is empty (the caller answers 429).
  bool allow(const std::string& key, clock::time_point now = clock::now());

 private:
  struct bucket {
    double tokens;
    clock::time_point refreshed;
  };
  rate_limit m_limit;
  std::mutex m_mutex;
  std::map<std::string, bucket> m_buckets;
  clock::time_point m_last_sweep{};
};

}  // namespace nerith::auth
