#pragma once
// Query strings as browsers and the client library encode them.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nerith::rest {

/// Percent-decodes; `+` is a space, as URLSearchParams writes it. nullopt for a broken escape.
std::optional<std::string> url_decode(std::string_view text);

/// Percent-encodes everything but unreserved characters (for Location headers).
std::string url_encode(std::string_view text);

/// `a=1&b=2` -> decoded pairs in order; nullopt when a part cannot be decoded.
std::optional<std::vector<std::pair<std::string, std::string>>> split_query(std::string_view query);

}  // namespace nerith::rest
