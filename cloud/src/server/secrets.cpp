/*
 * Loads the signing secret and the API keys from one JSON file, or makes them on first start. An
 * existing file is read and checked but never rewritten, and a gap in it is an error. A new set
 * goes to a temporary file, is flushed and then renamed into place, so the final name never holds
 * half a file. The new secrets are returned only after the rename has worked.
 */
#include "server/secrets.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "auth/jwt.hpp"
#include "auth/random_token.hpp"

namespace nerith::server {

namespace {

std::string api_key(const std::string& role, const std::string& secret) {
  const auto now = auth::unix_now();
  // Keys live as long as the installation; ten years stands in for "does not expire".
  return auth::jwt_sign({{"iss", "nerith-cloud"},
                         {"ref", "local"},
                         {"role", role},
                         {"iat", now},
                         {"exp", now + 10LL * 365 * 24 * 3600}},
                        secret);
}

}  // namespace

common::result<secrets, std::string> load_or_create_secrets(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return common::fail("cannot create " + dir.string() + ": " + ec.message());
  ::chmod(dir.c_str(), 0700);
  const auto path = dir / "secrets.json";
  if (std::filesystem::exists(path)) {
    ::chmod(path.c_str(), 0600);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON becomes a discarded value; field() then gives empty strings
    // and the check below reports the damage.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    auto field = [&](const char* k) {
      return doc.is_object() && doc.contains(k) && doc[k].is_string() ? doc[k].get<std::string>()
                                                                      : std::string();
    };
    secrets s{field("jwt_secret"), field("anon_key"), field("service_role_key")};
    if (s.jwt_secret.size() < 32 || s.anon_key.empty() || s.service_role_key.empty()) {
      return common::fail(path.string() +
                          " is damaged; restore it from a backup or remove it "
                          "(every signed-in device then has to sign in again)");
    }
    return s;
  }
  secrets s;
  s.jwt_secret = auth::random_token(64);
  s.anon_key = api_key("anon", s.jwt_secret);
  s.service_role_key = api_key("service_role", s.jwt_secret);
  const nlohmann::json doc = {{"jwt_secret", s.jwt_secret},
                              {"anon_key", s.anon_key},
                              {"service_role_key", s.service_role_key}};
  const std::string body = doc.dump(2) + "\n";
  const auto tmp = dir / "secrets.json.new";
  ::unlink(tmp.c_str());
  // O_EXCL relies on the unlink above, as a leftover from an interrupted start would make the open
  // fail. Creating the file afresh also gives it mode 0600 from its first byte.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return common::fail("cannot write " + tmp.string() + ": " + std::strerror(errno));
  // A short write counts as a failure, and fsync comes before the rename so that the new name
  // cannot reach the disk ahead of the contents.
  const bool ok = ::write(fd, body.data(), body.size()) == static_cast<ssize_t>(body.size()) &&
                  ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    return common::fail("cannot write " + path.string());
  }
  return s;
}

}  // namespace nerith::server
