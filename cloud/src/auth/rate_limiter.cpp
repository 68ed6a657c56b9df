/*
 * Token-bucket limiting per key: a bucket refills from the time elapsed since its last use instead
 * of by a timer, and each admitted request costs one token. One lock covers sweep, refill and
 * spending, so concurrent calls cannot spend the same token.
 */
#include "auth/rate_limiter.hpp"

#include <algorithm>

namespace nerith::auth {

bool rate_limiter::allow(const std::string& key, clock::time_point now) {
  if (m_limit.per_window <= 0) return true;
  // A burst below 1 would keep every bucket short of a whole token and refuse each request.
  const double capacity = std::max(1.0, m_limit.burst);
  const double per_second =
      m_limit.per_window / static_cast<double>(std::max<std::int64_t>(1, m_limit.window.count()));
  std::lock_guard lock(m_mutex);
  // Full buckets carry no information; dropping them now and then bounds the memory an
  // address-hopping client can make us hold.
  if (now - m_last_sweep > m_limit.window) {
    std::erase_if(m_buckets, [&](const auto& entry) {
      const double age = std::chrono::duration<double>(now - entry.second.refreshed).count();
      return entry.second.tokens + age * per_second >= capacity;
    });
    m_last_sweep = now;
  }
  auto [it, inserted] = m_buckets.try_emplace(key, bucket{capacity, now});
  bucket& b = it->second;
  if (!inserted) {
    const double elapsed = std::chrono::duration<double>(now - b.refreshed).count();
    b.tokens = std::min(capacity, b.tokens + std::max(0.0, elapsed) * per_second);
    b.refreshed = now;
  }
  if (b.tokens < 1.0) return false;
  b.tokens -= 1.0;
  return true;
}

}  // namespace nerith::auth
