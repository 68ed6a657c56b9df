/*
 * Turns a signed JWT into the caller it stands for. from_token reads the clock once and asks the
 * cache; on a miss, verify checks the token, settles its role and stores the caller with the
 * token's validity window.
 */
#include "auth/token_authenticator.hpp"

#include "auth/jwt.hpp"

namespace nerith::auth {

// Calling an empty std::function would throw, so a missing clock is replaced by unix_now.
token_authenticator::token_authenticator(std::string jwt_secret,
                                         std::function<std::int64_t()> clock)
    : m_secret(std::move(jwt_secret)), m_clock(clock ? std::move(clock) : unix_now) {}

common::result<common::auth_context, std::string> token_authenticator::from_token(
    const std::string& token) const {
  const std::int64_t now = m_clock();
  if (auto known = m_verified.find(token, now)) return std::move(*known);
  return verify(token, now);
}

common::result<common::auth_context, std::string> token_authenticator::verify(
    const std::string& token, std::int64_t now) const {
  auto verified = jwt_verify(token, m_secret, now);
  if (!verified) return common::fail(verified.error());
  nlohmann::json claims = std::move(verified).value();
  // Written into the claims themselves, so claims_json carries the default role as well.
  if (!claims.contains("role")) claims["role"] = "anon";
  if (!claims["role"].is_string())
    return common::fail(std::string("invalid JWT: role is not text"));
  const auto role = claims["role"].get<std::string>();
  if (role != "anon" && role != "authenticated" && role != "service_role") {
    return common::fail(std::string("invalid JWT: role \"") + role + "\" is not allowed");
  }
  common::auth_context ctx;
  ctx.role = role;
  if (auto sub = claims.find("sub"); sub != claims.end() && sub->is_string()) {
    ctx.user_id = sub->get<std::string>();
  }
  ctx.claims_json = claims.dump();
  // Reached only after every check has passed, so a refused token is never cached.
  m_verified.remember(token, ctx, jwt_valid_window(claims));
  return ctx;
}

}  // namespace nerith::auth
