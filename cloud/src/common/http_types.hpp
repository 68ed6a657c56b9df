#pragma once
// The plain request/response shapes the server hands to each API module (rest, storage,
// auth), so the modules never see Beast types and can be tested without a socket.
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.hpp"

namespace nerith::common {

/// One HTTP request as the modules see it.
struct http_request {
  std::string method;  // "GET", "POST", ...
  std::string path;    // below the module's prefix, still percent-encoded: "/projects", "/rpc/fn"
  std::string query;   // raw query string without '?', still percent-encoded
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
  std::string client_address;  // for rate limits

  const std::string* header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? nullptr : &it->second;
  }
};

/// One HTTP response; the server adds CORS and connection headers.
struct http_response {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

/// Who is calling, as established from the apikey and the bearer token.
struct auth_context {
  std::string role;         // "anon", "authenticated" or "service_role"
  std::string user_id;      // empty for anon and service_role keys
  std::string claims_json;  // the JWT claims (with "role") for request.jwt.claims
};

/// Verifies tokens; implemented by the auth module, used by rest, storage and realtime.
class authenticator {
 public:
  virtual ~authenticator() = default;
  /// A key or access token -> the caller, or an error text for a bad or expired token.
  virtual result<auth_context, std::string> from_token(const std::string& token) const = 0;
};

}  // namespace nerith::common
