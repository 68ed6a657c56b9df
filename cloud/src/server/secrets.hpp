#pragma once
// Per-installation secrets: the JWT signing secret and the two API keys derived from it.
#include <filesystem>
#include <string>

#include "common/result.hpp"

namespace nerith::server {

struct secrets {
  std::string jwt_secret;
  std::string anon_key;
  std::string service_role_key;
};

/// Reads DIR/secrets.json, or creates it (owner-only) on first start. A file that is
/// readable by others is tightened; one that cannot be parsed is an error, never replaced,
/// because replacing it would sign every writer out and orphan their tokens.
common::result<secrets, std::string> load_or_create_secrets(const std::filesystem::path& dir);

}  // namespace nerith::server
