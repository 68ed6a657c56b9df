/*
 * Hashes and checks passwords through the system's crypt functions. A stored hash carries its own
 * scheme, cost and salt, so checking means hashing the candidate with the stored text as the
 * setting and comparing the results. Nothing else has to be saved beside the hash.
 */
#include "auth/password.hpp"

#include <crypt.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <memory>

namespace nerith::auth {

common::result<std::string, std::string> hash_password(std::string_view password, int cost) {
  // bcrypt reads only up to a NUL; a password with one inside would be silently truncated.
  if (password.find('\0') != std::string_view::npos) {
    return common::fail(std::string("password contains a NUL character"));
  }
  unsigned char entropy[16];
  if (RAND_bytes(entropy, sizeof entropy) != 1) {
    return common::fail(std::string("no randomness available for the salt"));
  }
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // The setting joins prefix, cost and salt: cost 10 gives "$2b$10$" followed by 22 salt
  // characters.
  if (crypt_gensalt_rn("$2b$", static_cast<unsigned long>(cost),
                       reinterpret_cast<const char*>(entropy), sizeof entropy, setting,
                       sizeof setting) == nullptr) {
    return common::fail(std::string("bcrypt salt generation failed"));
  }
  // crypt_data is large (tens of KiB): keep it off the request thread's stack.
  auto data = std::make_unique<crypt_data>();
  const std::string pw(password);
  const char* hashed = crypt_r(pw.c_str(), setting, data.get());
  // crypt_r can report failure as text starting with '*', which must never be stored as a hash.
  if (hashed == nullptr || hashed[0] == '*') return common::fail(std::string("bcrypt failed"));
  return std::string(hashed);
}

bool verify_password(std::string_view password, std::string_view stored_hash) {
  // Seven characters is the length of a prefix such as "$2b$10$".
  if (stored_hash.size() < 7 || password.find('\0') != std::string_view::npos) return false;
  auto data = std::make_unique<crypt_data>();
  // The copies supply the terminating NUL that a string_view does not promise.
  const std::string pw(password);
  const std::string setting(stored_hash);
  const char* hashed = crypt_r(pw.c_str(), setting.c_str(), data.get());
  if (hashed == nullptr || hashed[0] == '*') return false;
  const std::string_view computed(hashed);
  return computed.size() == stored_hash.size() &&
         CRYPTO_memcmp(computed.data(), stored_hash.data(), computed.size()) == 0;
}

}  // namespace nerith::auth
