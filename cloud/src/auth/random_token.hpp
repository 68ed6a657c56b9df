#pragma once
// Unpredictable identifiers and digests used for tokens that are stored server-side.
#include <string>
#include <string_view>

namespace nerith::auth {

/// `length` characters from [a-z0-9], drawn from the system's cryptographic generator.
std::string random_token(std::size_t length);
/// Lower-case hex of SHA-256(data): what we keep in the database instead of a token.
std::string sha256_hex(std::string_view data);
/// Lower-case hex of HMAC-SHA256(key, data).
std::string hmac_sha256_hex(std::string_view key, std::string_view data);
/// A random version-4 UUID in its text form.
std::string random_uuid();

}  // namespace nerith::auth
