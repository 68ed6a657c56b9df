/*
 * Builds the server options in three layers: the defaults of the struct, then environment
 * variables, then flags, each overwriting the one before. Parsing stops at the first bad value and
 * returns a text naming it, so a caller gets either a full set of options or one error. The two
 * required settings are checked last, when all flags have been read.
 */
#include "server/options.hpp"

#include <charconv>
#include <cstdlib>
#include <functional>
#include <map>

namespace nerith::server {

namespace {

// Accepts a number only if it fills the whole text: `12x` stops at the `x` and is refused, as are
// empty text, `-1` and NaN, which fails the comparison. `out` may already be changed when this
// returns false, so callers must then give up on it.
bool to_number(const std::string& text, double& out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && p == end && out >= 0;
}

}  // namespace

std::string usage() {
  return "usage: nerith-cloud --data DIR --pg CONNINFO [--port N] [--sql DIR] [--migrations DIR]\n"
         "  --port N                  port on 127.0.0.1 (0 picks a free one; default 54321)\n"
         "  --site-url URL            where e-mail links lead by default (nerith://localhost/)\n"
         "  --threads N               threads for blocking work: auth, storage, realtime (8)\n"
         "  --pool-size N             PostgreSQL connections of those threads (16)\n"
         "  --loops N                 event loops serving HTTP and /rest/v1 (one per core, up to "
         "4)\n"
         "  --loop-connections N      PostgreSQL connections of each event loop (8)\n"
         "  --refresh-reuse-seconds N a swapped refresh token still works this long (10)\n"
         "  --rate-limit-token N      sign-ins and refreshes per 5 minutes per address (150)\n"
         "  --rate-limit-signup N     sign-ups per 5 minutes per address (30)\n"
         "  --rate-limit-recover N    reset mails per 5 minutes per address (30)\n"
         "  --rate-limit-verify N     link verifications per 5 minutes per address (30)\n"
         "  --rate-limit-burst N      requests in a row before the rate applies (30)\n"
         "  A limit of 0 switches it off. Environment: NERITH_RATE_LIMIT_TOKEN, _SIGNUP,\n"
         "  _RECOVER, _VERIFY, _BURST and NERITH_SITE_URL.\n";
}

common::result<options, std::string> parse_options(const std::vector<std::string>& args) {
  options o;
  // Maps the name used in both the variable and the flag to its field in `o`. A new limit needs
  // only a line here to be read from both places.
  std::map<std::string, double*> limits = {{"token", &o.rate_token},
                                           {"signup", &o.rate_signup},
                                           {"recover", &o.rate_recover},
                                           {"verify", &o.rate_verify},
                                           {"burst", &o.rate_burst}};
  for (auto& [name, target] : limits) {
    std::string env = "NERITH_RATE_LIMIT_";
    // `token` becomes NERITH_RATE_LIMIT_TOKEN. A variable that is set but empty counts as unset.
    for (char c : name) env += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const char* v = std::getenv(env.c_str()); v != nullptr && *v != '\0') {
      if (!to_number(v, *target)) return common::fail(env + " must be a number >= 0");
    }
  }
  if (const char* v = std::getenv("NERITH_SITE_URL"); v != nullptr && *v != '\0') o.site_url = v;

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& flag = args[i];
    // Help comes before the check for a value because it is the one flag that takes none. Its text
    // travels as an error, which ends parsing.
    if (flag == "--help" || flag == "-h") return common::fail(usage());
    if (i + 1 >= args.size()) return common::fail("missing value after " + flag);
    // Moves `i` past the value, so the loop's own step lands on the next flag. A flag given twice
    // keeps its last value.
    const std::string& value = args[++i];
    double number = 0;
    // The range is tested before the cast, since casting a double that does not fit an int is
    // undefined. Comparing with the cast value then refuses fractions: 80.5 becomes 80 and
    // differs. `out` is written only on success.
    auto whole = [&](int& out, int min, int max) -> bool {
      if (!to_number(value, number) || number < min || number > max ||
          number != static_cast<int>(number)) {
        return false;
      }
      out = static_cast<int>(number);
      return true;
    };
    if (flag == "--data") {
      o.data_dir = value;
    } else if (flag == "--pg") {
      o.pg_conninfo = value;
    } else if (flag == "--sql") {
      o.sql_dir = value;
    } else if (flag == "--migrations") {
      o.migrations_dir = value;
    } else if (flag == "--site-url") {
      o.site_url = value;
    } else if (flag == "--port") {
      if (!whole(o.port, 0, 65535)) return common::fail("--port must be 0..65535");
    } else if (flag == "--threads") {
      if (!whole(o.threads, 1, 256)) return common::fail("--threads must be 1..256");
    } else if (flag == "--refresh-reuse-seconds") {
      if (!whole(o.refresh_reuse_seconds, 0, 86400)) {
        return common::fail("--refresh-reuse-seconds must be 0..86400");
      }
    } else if (flag == "--loops") {
      // The default of 0, which leaves the number to the server, cannot be given as a flag;
      // leaving the flag out selects it.
      if (!whole(o.loops, 1, 64)) return common::fail("--loops must be 1..64");
    } else if (flag == "--loop-connections") {
      if (!whole(o.loop_connections, 1, 200))
        return common::fail("--loop-connections must be 1..200");
    } else if (flag == "--pool-size") {
      // 13 is the length of `--rate-limit-`, so `--rate-limit-token` looks up `token`. The count()
      // test sends unlisted names on to the unknown option error and keeps operator[] below from
      // adding a null pointer.
      if (!whole(o.pool_size, 1, 500)) return common::fail("--pool-size must be 1..500");
    } else if (flag.rfind("--rate-limit-", 0) == 0 && limits.count(flag.substr(13))) {
      if (!to_number(value, *limits[flag.substr(13)])) {
        return common::fail(flag + " must be a number >= 0");
      }
    } else {
      return common::fail("unknown option " + flag);
    }
  }
  if (o.data_dir.empty()) return common::fail(std::string("--data is required"));
  if (o.pg_conninfo.empty()) return common::fail(std::string("--pg is required"));
  return o;
}

}  // namespace nerith::server
