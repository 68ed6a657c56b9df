/*
 * Turns a query string into decoded key and value pairs, with the escape rules left to the common
 * helpers. One part that cannot be decoded makes the whole split fail.
 */
#include "rest/url.hpp"

#include "common/query_string.hpp"

namespace nerith::rest {

// One escape rule for the whole cloud lives in common/query_string.hpp.
std::optional<std::string> url_decode(std::string_view text) {
  return common::percent_decode(text, /*plus_is_space=*/true);
}

std::string url_encode(std::string_view text) {
  return common::percent_encode(text);
}

std::optional<std::vector<std::pair<std::string, std::string>>> split_query(
    std::string_view query) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    // Moves on before the part is looked at, so skipping an empty part cannot loop forever.
    // `a=1&&b` gives `a` with `1`, then `b` with an empty value.
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (part.empty()) continue;
    const std::size_t eq = part.find('=');
    // Splitting comes before decoding, so `a=1%262` stays one pair with the value `1&2`.
    auto key = url_decode(part.substr(0, eq));
    auto value =
        url_decode(eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1));
    if (!key || !value) return std::nullopt;
    out.emplace_back(std::move(*key), std::move(*value));
  }
  return out;
}

}  // namespace nerith::rest
