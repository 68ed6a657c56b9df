#pragma once
// Percent-decoding and query-string splitting shared by the API modules.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace nerith::common {

/// Decodes %XX escapes (and '+' as space when `plus_is_space`); nullopt on a broken escape.
inline std::optional<std::string> percent_decode(std::string_view s, bool plus_is_space = true) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%') {
      if (i + 2 >= s.size()) return std::nullopt;
      const int hi = hex(s[i + 1]);
      const int lo = hex(s[i + 2]);
      if (hi < 0 || lo < 0) return std::nullopt;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (s[i] == '+' && plus_is_space) {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

/// Splits "a=1&b=2" into decoded pairs; the first occurrence of a name wins. Broken escapes
/// keep the raw text rather than dropping the parameter.
inline std::map<std::string, std::string> parse_query(std::string_view query) {
  std::map<std::string, std::string> out;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    if (part.empty()) continue;
    const auto eq = part.find('=');
    const auto raw_name = part.substr(0, eq);
    const auto raw_value = eq == std::string_view::npos ? std::string_view{} : part.substr(eq + 1);
    auto name = percent_decode(raw_name);
    auto value = percent_decode(raw_value);
    out.try_emplace(name ? *name : std::string(raw_name), value ? *value : std::string(raw_value));
  }
  return out;
}

/// Percent-encodes everything but unreserved characters (RFC 3986), for building URLs.
inline std::string percent_encode(std::string_view s) {
  static constexpr char k_digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += k_digits[c >> 4];
      out += k_digits[c & 15];
    }
  }
  return out;
}

}  // namespace nerith::common
