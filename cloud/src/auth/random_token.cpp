/*
 * Makes random tokens and UUIDs from OpenSSL's generator, and hex digests with or without a key.
 * Both random functions draw through one helper that throws on failure, so no caller can receive a
 * predictable value; the digests share the hex writer.
 */
#include "auth/random_token.hpp"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace nerith::auth {

namespace {
std::string to_hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char k_digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // The high half comes first, so 0xA5 becomes "a5".
    out += k_digits[bytes[i] >> 4];
    out += k_digits[bytes[i] & 15];
  }
  return out;
}

void fill_random(unsigned char* out, std::size_t n) {
  if (RAND_bytes(out, static_cast<int>(n)) != 1) {
    throw std::runtime_error("the system random generator failed");
  }
}
}  // namespace

std::string random_token(std::size_t length) {
  static constexpr std::string_view k_chars = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string out;
  out.reserve(length);
  unsigned char buf[64];
  // Rejected bytes may call for another round; unused ones are dropped. Byte 251 gives index 35,
  // the last character, while 252 to 255 would favour 'a' to 'd'. Length 0 draws nothing.
  while (out.size() < length) {
    fill_random(buf, sizeof buf);
    for (unsigned char b : buf) {
      // 252 = 7 * 36: rejecting the top values keeps every character equally likely.
      if (b < 252 && out.size() < length) out += k_chars[b % 36];
    }
  }
  return out;
}

std::string sha256_hex(std::string_view data) {
  unsigned char md[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr);
  return to_hex(md, len);
}

std::string hmac_sha256_hex(std::string_view key, std::string_view data) {
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(data.data()), data.size(), mac, &len);
  return to_hex(mac, len);
}

std::string random_uuid() {
  unsigned char b[16];
  fill_random(b, sizeof b);
  // The top four bits become version 4, so 0xAB turns into 0x4B.
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  // The top two bits become 10, the standard variant, so 0xFF turns into 0xBF.
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  const std::string hex = to_hex(b, sizeof b);
  // The 32 digits are cut as 8-4-4-4-12, giving 36 characters.
  return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
         hex.substr(16, 4) + "-" + hex.substr(20);
}

}  // namespace nerith::auth
