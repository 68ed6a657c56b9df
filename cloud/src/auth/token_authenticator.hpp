#pragma once
// Turns the apikey / Bearer value of a request into the caller the API modules act for.
#include <string>

#include "common/http_types.hpp"

namespace nerith::auth {

class token_authenticator final : public common::authenticator {
 public:
  explicit token_authenticator(std::string jwt_secret) : m_secret(std::move(jwt_secret)) {}

  /// Accepts our HS256 tokens only: the anon key, the service-role key and user access
  /// tokens. A token without a role claim acts as anon; a role other than the three request
  /// roles is refused, because the role is switched to verbatim inside the database.
  common::result<common::auth_context, std::string> from_token(
      const std::string& token) const override;

 private:
  std::string m_secret;
};

}  // namespace nerith::auth
