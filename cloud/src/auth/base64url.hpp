#pragma once
// URL-safe Base64 without padding, the encoding of every JWT segment.
#include <optional>
#include <string>
#include <string_view>

namespace nerith::auth {

/// Encodes bytes as base64url without '=' padding.
std::string base64url_encode(std::string_view bytes);
/// Decodes base64url (padding optional); nullopt on any character outside the alphabet
/// or an impossible length, so a mangled token never decodes to something else.
std::optional<std::string> base64url_decode(std::string_view text);

}  // namespace nerith::auth
