/*
 * Issues and checks HS256 tokens. Signing joins the encoded header and claims with a dot and
 * appends an HMAC over exactly that text. Verification goes from the outside in: three parts,
 * header algorithm, signature, and only then the payload and its times, so claims are not parsed
 * until the signature has matched. The window function turns the same time rules into a range, so
 * the two must be changed together.
 */
#include "auth/jwt.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <limits>

#include "auth/base64url.hpp"

namespace nerith::auth {

namespace {

// The result is the raw 32-byte digest, not text; callers encode it or compare it as bytes.
std::string hmac_sha256(std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &len);
  return std::string(reinterpret_cast<const char*>(mac), len);
}

// The header is fixed: accepting whatever algorithm a token names is how "alg: none"
// and key-confusion forgeries get through.
const std::string& signed_header() {
  static const std::string header = base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
  return header;
}

// An absent claim returns false and leaves out untouched, so every time claim is optional. A claim
// of the wrong type throws with its name as the text, which jwt_verify builds into its message.
bool number_claim(const nlohmann::json& claims, const char* name, std::int64_t& out) {
  auto it = claims.find(name);
  if (it == claims.end()) return false;
  if (!it->is_number()) throw std::invalid_argument(name);
  out = it->get<std::int64_t>();
  return true;
}

}  // namespace

std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string jwt_sign(const nlohmann::json& claims, std::string_view secret) {
  std::string signing_input = signed_header() + "." + base64url_encode(claims.dump());
  const std::string signature = base64url_encode(hmac_sha256(secret, signing_input));
  return signing_input + "." + signature;
}

common::result<nlohmann::json, std::string> jwt_verify(std::string_view token,
                                                       std::string_view secret,
                                                       std::int64_t now_unix,
                                                       std::int64_t skew_seconds) {
  const auto first = token.find('.');
  // With no first dot this is npos too, so the next test covers both missing dots as well as a
  // surplus one.
  const auto second = first == std::string_view::npos ? first : token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
    return common::fail(std::string("invalid JWT: expected three parts"));
  }
  const auto header_text = base64url_decode(token.substr(0, first));
  if (!header_text) return common::fail(std::string("invalid JWT: bad header encoding"));
  // With exceptions turned off, broken JSON yields a discarded value, which the is_object test
  // then refuses.
  const auto header = nlohmann::json::parse(*header_text, nullptr, false);
  if (!header.is_object() || !header.contains("alg") || header["alg"] != "HS256") {
    return common::fail(std::string("invalid JWT: unsupported algorithm"));
  }
  // The HMAC covers the text as received, not JSON written out again, so key order and spacing in
  // the sender's claims do not matter.
  const auto expected = hmac_sha256(secret, token.substr(0, second));
  const auto given = base64url_decode(token.substr(second + 1));
  // The sizes must match first, because the comparison reads expected.size() bytes from both
  // sides. It takes the same time wherever the first difference lies.
  if (!given || given->size() != expected.size() ||
      CRYPTO_memcmp(given->data(), expected.data(), expected.size()) != 0) {
    return common::fail(std::string("invalid JWT: signature is invalid"));
  }
  const auto payload_text = base64url_decode(token.substr(first + 1, second - first - 1));
  if (!payload_text) return common::fail(std::string("invalid JWT: bad payload encoding"));
  auto claims = nlohmann::json::parse(*payload_text, nullptr, false);
  if (!claims.is_object())
    return common::fail(std::string("invalid JWT: claims are not an object"));
  try {
    std::int64_t t = 0;
    // The last second is included: with exp 1000 and a skew of 30, 1030 passes and 1031 is
    // expired.
    if (number_claim(claims, "exp", t) && now_unix > t + skew_seconds) {
      return common::fail(std::string("JWT expired"));
    }
    if (number_claim(claims, "nbf", t) && now_unix + skew_seconds < t) {
      return common::fail(std::string("JWT not yet valid"));
    }
    if (number_claim(claims, "iat", t) && now_unix + skew_seconds < t) {
      return common::fail(std::string("JWT issued in the future"));
    }
  } catch (const std::exception& e) {
    return common::fail(std::string("invalid JWT: claim ") + e.what() + " is not a number");
  }
  return claims;
}

jwt_window jwt_valid_window(const nlohmann::json& claims, std::int64_t skew_seconds) {
  // Both ends start open, so claims without times are valid at any moment.
  jwt_window w{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  std::int64_t t = 0;
  try {
    if (number_claim(claims, "exp", t)) w.until = t + skew_seconds;
    // The later of nbf and iat decides the start. With nbf 900, iat 920 and a skew of 30, from
    // becomes max(870, 890) = 890, the first second at which both checks in jwt_verify pass.
    if (number_claim(claims, "nbf", t)) w.from = std::max(w.from, t - skew_seconds);
    if (number_claim(claims, "iat", t)) w.from = std::max(w.from, t - skew_seconds);
  } catch (const std::exception&) {
    return jwt_window{1, 0};  // never valid; jwt_verify refuses such claims anyway
  }
  return w;
}

}  // namespace nerith::auth
