/*
 * Turns text from a URL path into a bucket id and an object key fit for storing. A key takes two
 * steps in a fixed order, percent_decode and then normalise_key, because an escaped ".." or NUL
 * shows itself only once decoded. Bad input is refused with a message and not repaired, except
 * that normalise_key drops empty and "." segments. check_bucket_id stands alone and refuses '%',
 * so an id that still holds escapes fails.
 */
#include "storage/object_path.hpp"

#include <utility>
#include <vector>

#include "common/query_string.hpp"

namespace nerith::storage {

namespace {

// Overlong forms and surrogates are refused so that two byte strings never name one key.
bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      len = 2;
      cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3;
      cp = c & 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4;
      cp = c & 0x07;
    } else {
      return false;
    }
    // Keeps the reads of s[i + k] inside the string when the last character is cut short.
    if (i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // C0 AE has the two-byte form but decodes to 0x2E, a plain '.', and is refused because 0x2E is
    // below 0x80. Lead bytes F5 to F7 pass the masks above and are stopped by the 0x10FFFF bound.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
        cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return false;
    }
    // C1 control characters are as unwelcome in a file name as C0 ones.
    if (cp >= 0x80 && cp <= 0x9F) return false;
    i += len;
  }
  return true;
}

}  // namespace

common::result<std::string, std::string> percent_decode(std::string_view in) {
  // Object names keep '+' as itself: only query strings use it for a space.
  auto decoded = common::percent_decode(in, /*plus_is_space=*/false);
  if (!decoded) return common::fail(std::string("broken percent escape"));
  return std::move(*decoded);
}

common::result<std::string, std::string> check_bucket_id(std::string_view id) {
  if (id.empty() || id.size() > 63) return common::fail(std::string("Invalid bucket name"));
  if (id.front() == '.') return common::fail(std::string("Invalid bucket name"));
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return common::fail(std::string("Invalid bucket name"));
  }
  return std::string(id);
}

common::result<std::string, std::string> normalise_key(std::string_view key) {
  if (key.empty()) return common::fail(std::string("Invalid key: empty"));
  if (key.front() == '/') return common::fail(std::string("Invalid key: absolute path"));
  if (!valid_utf8(key)) return common::fail(std::string("Invalid key: not UTF-8"));
  for (char ch : key) {
    // Without the cast, a signed char would make the bytes of "é" negative and so below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return common::fail(std::string("Invalid key: control character"));
    if (c == '\\') return common::fail(std::string("Invalid key: backslash"));
  }
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The <= gives a trailing slash its last, empty segment: for "dir/" start reaches 4, the size,
  // the empty piece is dropped, then start becomes 5 and the loop ends.
  while (start <= key.size()) {
    std::size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    std::string_view seg = key.substr(start, end - start);
    if (seg == "..") return common::fail(std::string("Invalid key: parent segment"));
    if (seg.size() > max_segment_bytes) {
      return common::fail(std::string("Invalid key: segment too long"));
    }
    if (!seg.empty() && seg != ".") parts.push_back(seg);
    start = end + 1;
  }
  if (parts.empty()) return common::fail(std::string("Invalid key: empty"));
  std::string out;
  for (std::string_view p : parts) {
    if (!out.empty()) out.push_back('/');
    out.append(p);
  }
  // Measured on the joined key, so dropped slashes and dots do not count against the limit.
  if (out.size() > max_key_bytes) return common::fail(std::string("Invalid key: too long"));
  return out;
}

}  // namespace nerith::storage
