#pragma once
// Tokens already verified, so a busy client's every request does not pay for an HMAC and a
// JSON parse of the same bearer again. Keyed by the whole token, signature included: a
// token that differs in one byte is a different key and is verified from scratch.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "auth/jwt.hpp"
#include "common/http_types.hpp"

namespace nerith::auth {

class token_cache {
 public:
  explicit token_cache(std::size_t capacity) : m_capacity(capacity) {}

  /// The caller of a token verified before, if `now` is still inside its window. A token
  /// whose window has passed is dropped and must be verified (and refused) again.
  std::optional<common::auth_context> find(const std::string& token, std::int64_t now);
  void remember(const std::string& token, const common::auth_context& who, jwt_window valid);
  std::size_t size() const;

 private:
  struct entry {
    common::auth_context who;
    jwt_window valid;
  };
  std::size_t m_capacity;
  mutable std::mutex m_mutex;
  std::unordered_map<std::string, entry> m_entries;
};

}  // namespace nerith::auth
