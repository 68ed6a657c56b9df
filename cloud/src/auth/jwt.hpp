#pragma once
// HS256 JSON Web Tokens: the access tokens the auth endpoints issue and the API keys.
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nerith::auth {

/// Signs claims with HMAC-SHA256 and returns header.payload.signature.
std::string jwt_sign(const nlohmann::json& claims, std::string_view secret);

/// Checks the signature (HS256 only: "none" and every other algorithm are refused), the
/// shape of the claims and their times (exp, nbf, iat) with the given clock skew.
/// Returns the claims or a message fit for the client ("JWT expired", "invalid signature"...).
common::result<nlohmann::json, std::string> jwt_verify(std::string_view token,
                                                       std::string_view secret,
                                                       std::int64_t now_unix,
                                                       std::int64_t skew_seconds = 30);

/// The seconds (inclusive) in which jwt_verify accepts these claims at the given skew:
/// from their nbf/iat, until their exp.
struct jwt_window {
  std::int64_t from;
  std::int64_t until;
};
jwt_window jwt_valid_window(const nlohmann::json& claims, std::int64_t skew_seconds = 30);

/// Seconds since the epoch, the time unit of JWT claims.
std::int64_t unix_now();

}  // namespace nerith::auth
