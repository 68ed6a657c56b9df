#pragma once
// The command line of nerith-cloud, with environment fallbacks for the tunables tests change.
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.hpp"

namespace nerith::server {

struct options {
  std::filesystem::path data_dir;
  int port = 54321;
  std::string pg_conninfo;
  std::filesystem::path sql_dir;
  std::filesystem::path migrations_dir;
  std::string site_url = "nerith://localhost/";
  int threads = 8;
  int pool_size = 16;
  int loops = 0;  // 0: one per core, at most 4
  int loop_connections = 8;
  // Requests per five minutes and per client address; 0 switches a limit off.
  double rate_token = 150;
  double rate_signup = 30;
  double rate_recover = 30;
  double rate_verify = 30;
  double rate_burst = 30;
  // How long a swapped refresh token still works (two tabs refreshing at once).
  int refresh_reuse_seconds = 10;
  std::size_t body_limit = 8u << 20;
  std::size_t storage_body_limit = 64u << 20;
};

/// Reads argv (and NERITH_RATE_LIMIT_* / NERITH_SITE_URL from the environment; flags win).
/// The error text names the bad flag.
common::result<options, std::string> parse_options(const std::vector<std::string>& args);

/// The --help text.
std::string usage();

}  // namespace nerith::server
