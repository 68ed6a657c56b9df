#pragma once
// The /auth/v1 endpoints: accounts, sessions, refresh-token rotation, password recovery.
#include <filesystem>
#include <memory>
#include <string>

#include "auth/outbox.hpp"
#include "auth/rate_limiter.hpp"
#include "common/http_types.hpp"
#include "db/pool.hpp"

namespace nerith::auth {

struct settings {
  std::string jwt_secret;
  std::string api_origin;  // "http://127.0.0.1:PORT", known once the listener is bound
  std::string site_url;    // where e-mail links lead when no allowed address was given
  std::filesystem::path outbox_dir;
  std::int64_t access_token_seconds = 3600;
  // A revoked refresh token still works this long after it was swapped, so two tabs
  // refreshing at once do not sign each other out.
  std::int64_t refresh_reuse_seconds = 10;
  std::int64_t recovery_link_seconds = 3600;
  int bcrypt_cost = 10;
  rate_limit token_limit{150, 30};
  rate_limit signup_limit{30, 30};
  rate_limit recover_limit{30, 30};
  rate_limit verify_limit{30, 30};
};

class service {
 public:
  service(db::pool& pool, settings s);
  ~service();
  /// Handles one request below /auth/v1 (path "/token", "/user", ...).
  common::http_response handle(const common::http_request& req);
  /// The outbox page and folder.
  const outbox& mail() const;

 private:
  struct impl;
  std::unique_ptr<impl> m_impl;
};

}  // namespace nerith::auth
