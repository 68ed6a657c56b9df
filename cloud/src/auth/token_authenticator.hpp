#pragma once
// Turns the apikey / Bearer value of a request into the caller the API modules act for.
#include <cstdint>
#include <functional>
#include <string>

#include "auth/token_cache.hpp"
#include "common/http_types.hpp"

namespace nerith::auth {

class token_authenticator final : public common::authenticator {
 public:
  /// `clock` gives the current second; tests pass their own to move time.
  explicit token_authenticator(std::string jwt_secret, std::function<std::int64_t()> clock = {});

  /// Accepts our HS256 tokens only: the anon key, the service-role key and user access
  /// tokens. A token without a role claim acts as anon; a role other than the three request
  /// roles is refused, because the role is switched to verbatim inside the database.
  common::result<common::auth_context, std::string> from_token(
      const std::string& token) const override;

 private:
  common::result<common::auth_context, std::string> verify(const std::string& token,
                                                           std::int64_t now) const;

  std::string m_secret;
  std::function<std::int64_t()> m_clock;
  mutable token_cache m_verified{4096};
};

}  // namespace nerith::auth
