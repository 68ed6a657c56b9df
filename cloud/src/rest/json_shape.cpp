/*
 * Checks in one forward pass that a text is a single complete JSON value, and records whether it
 * is an object or array and the keys of its top-level rows, without building a document. The
 * recursive methods share one position, m_i, which each leaves just past what it read on success;
 * a false return ends the scan, so the position no longer matters then. Key collection is switched
 * on by pointers passed from the outermost value, and deeper levels get null and are merely
 * validated.
 */
#include "rest/json_shape.hpp"

#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace nerith::rest {

namespace {

// Bounds the recursion, since nesting uses stack. The outermost value is depth 1, so 512 nested
// arrays pass if the innermost is empty, while a number inside that one would be depth 513 and
// fail.
constexpr int k_max_depth = 512;

class scanner {
 public:
  explicit scanner(std::string_view s) : m_s(s) {}

  std::optional<json_shape> run() {
    json_shape shape;
    skip_space();
    if (at('{')) {
      shape.what = json_shape::kind::object;
      shape.keys.emplace_back();
      if (!object(1, &shape.keys.back())) return std::nullopt;
    } else if (at('[')) {
      shape.what = json_shape::kind::array;
      if (!array(1, &shape)) return std::nullopt;
    } else if (!value(1)) {
      return std::nullopt;
    }
    skip_space();
    // Anything but white space after the value fails the scan, so {} x gives no shape.
    if (m_i != m_s.size()) return std::nullopt;
    return shape;
  }

 private:
  bool at(char c) const { return m_i < m_s.size() && m_s[m_i] == c; }
  void skip_space() {
    while (m_i < m_s.size() &&
           (m_s[m_i] == ' ' || m_s[m_i] == '\t' || m_s[m_i] == '\n' || m_s[m_i] == '\r'))
      ++m_i;
  }
  bool literal(std::string_view word) {
    if (m_s.substr(m_i, word.size()) != word) return false;
    m_i += word.size();
    return true;
  }

  bool value(int depth) {
    // The end check must come before m_s[m_i] is read; it also makes an empty text fail.
    if (depth > k_max_depth || m_i >= m_s.size()) return false;
    switch (m_s[m_i]) {
      case '{':
        return object(depth, nullptr);
      case '[':
        return array(depth, nullptr);
      case '"':
        return string(nullptr);
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case 'n':
        return literal("null");
      default:
        return number();
    }
  }

  // `keys` collects the object's keys when it is a top-level row.
  bool object(int depth, std::vector<std::string>* keys) {
    if (depth > k_max_depth) return false;
    ++m_i;  // '{'
    skip_space();
    if (at('}')) return ++m_i, true;
    while (true) {
      skip_space();
      // A comma leads back here, so {"a":1,} fails: a brace stands where a key must start.
      if (!at('"')) return false;
      std::string key;
      if (!string(keys != nullptr ? &key : nullptr)) return false;
      // Keys keep their text order and duplicates, so {"a":1,"a":2} gives a twice.
      if (keys != nullptr) keys->push_back(std::move(key));
      skip_space();
      if (!at(':')) return false;
      ++m_i;
      skip_space();
      if (!value(depth + 1)) return false;
      skip_space();
      if (at(',')) {
        ++m_i;
        continue;
      }
      if (at('}')) return ++m_i, true;
      return false;
    }
  }

  // `shape` is given for the top-level array, whose elements are the rows.
  bool array(int depth, json_shape* shape) {
    if (depth > k_max_depth) return false;
    ++m_i;  // '['
    skip_space();
    if (at(']')) return ++m_i, true;
    while (true) {
      skip_space();
      if (shape != nullptr && at('{')) {
        // The pointer taken below stays valid because object() does not add to shape->keys. It is
        // taken anew for each row, as emplace_back may move the entries.
        shape->keys.emplace_back();
        if (!object(depth + 1, &shape->keys.back())) return false;
      } else {
        // Other elements get no entry in keys, so its positions match the array's only while all
        // elements are objects.
        if (shape != nullptr) shape->all_objects = false;
        if (!value(depth + 1)) return false;
      }
      skip_space();
      if (at(',')) {
        ++m_i;
        continue;
      }
      if (at(']')) return ++m_i, true;
      return false;
    }
  }

  bool number() {
    const std::size_t start = m_i;
    if (at('-')) ++m_i;
    // A leading zero ends the integer part, so in 01 the 1 is left over and the caller fails on
    // it.
    if (at('0')) {
      ++m_i;
    } else if (!digits()) {
      return false;
    }
    if (at('.')) {
      ++m_i;
      if (!digits()) return false;
    }
    if (at('e') || at('E')) {
      ++m_i;
      if (at('+') || at('-')) ++m_i;
      if (!digits()) return false;
    }
    return m_i > start;
  }
  bool digits() {
    const std::size_t start = m_i;
    while (m_i < m_s.size() && m_s[m_i] >= '0' && m_s[m_i] <= '9') ++m_i;
    return m_i > start;
  }

  // True when none of the eight bytes at `p` needs a second look inside a string.
  static bool plain_word(const char* p) {
    std::uint64_t v = 0;
    std::memcpy(&v, p, sizeof v);
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    // Nonzero when some byte of x is zero; the XORs below turn a quote or backslash into such a
    // byte. A borrow can wrongly mark a higher byte, but only after a real match further down, so
    // the answer for the whole word stays right.
    const auto has_zero = [](std::uint64_t x) { return (x - ones) & ~x & highs; };
    const std::uint64_t below_space = (v - ones * 0x20) & ~v & highs;
    return ((v & highs) | below_space | has_zero(v ^ (ones * '"')) | has_zero(v ^ (ones * '\\'))) ==
           0;
  }

  static bool hex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  }

  // One well-formed UTF-8 sequence starting at m_i (a byte >= 0x80): no overlong forms, no
  // surrogates, nothing past U+10FFFF.
  bool utf8() {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(m_s[m_i + k]); };
    const unsigned char c = b(0);
    std::size_t n = 0;
    // These bounds apply to the second byte alone. Raising lo after E0 and F0 shuts out overlong
    // forms, lowering hi after ED shuts out surrogates, and after F4 it stops at U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
      n = 1;
    else if (c == 0xE0)
      n = 2, lo = 0xA0;
    else if (c >= 0xE1 && c <= 0xEC)
      n = 2;
    else if (c == 0xED)
      n = 2, hi = 0x9F;
    else if (c >= 0xEE && c <= 0xEF)
      n = 2;
    else if (c == 0xF0)
      n = 3, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
      n = 3;
    else if (c == 0xF4)
      n = 3, hi = 0x8F;
    else
      return false;
    // n counts the bytes after the lead, so m_i + n is the index of the last one and must exist
    // before b() reads it.
    if (m_i + n >= m_s.size()) return false;
    if (b(1) < lo || b(1) > hi) return false;
    for (std::size_t k = 2; k <= n; ++k) {
      if (b(k) < 0x80 || b(k) > 0xBF) return false;
    }
    m_i += n + 1;
    return true;
  }

  // A string; its decoded text goes to `out` when asked (keys only: they are short).
  bool string(std::string* out) {
    const std::size_t start = m_i;
    ++m_i;  // '"'
    bool escaped = false;
    while (true) {
      // Plain ASCII runs are the common case: skip them eight bytes at a time, stopping at
      // the word holding a quote, a backslash, a control character or a non-ASCII byte.
      while (m_i + 8 <= m_s.size() && plain_word(m_s.data() + m_i)) m_i += 8;
      // Goes byte by byte through the word that stopped the fast loop, or through a tail shorter
      // than eight bytes.
      while (m_i < m_s.size()) {
        const auto c = static_cast<unsigned char>(m_s[m_i]);
        if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
        ++m_i;
      }
      if (m_i >= m_s.size()) return false;
      const auto c = static_cast<unsigned char>(m_s[m_i]);
      if (c == '"') {
        ++m_i;
        break;
      }
      if (c < 0x20) return false;
      if (c >= 0x80) {
        if (!utf8()) return false;
        continue;
      }
      // A backslash.
      escaped = true;
      if (m_i + 1 >= m_s.size()) return false;
      const char e = m_s[m_i + 1];
      if (e == 'u') {
        if (m_i + 6 > m_s.size()) return false;
        for (std::size_t k = 2; k < 6; ++k) {
          if (!hex(m_s[m_i + k])) return false;
        }
        m_i += 6;
        continue;
      }
      // strchr also finds the terminating zero of its own string, so a NUL after the backslash
      // needs the second test.
      if (std::strchr("\"\\/bfnrt", e) == nullptr || e == '\0') return false;
      m_i += 2;
    }
    if (out == nullptr) return true;
    // Includes both quotes: for "id" it is four bytes, and the key is the middle two.
    const std::string_view raw = m_s.substr(start, m_i - start);
    if (!escaped) {
      out->assign(raw.substr(1, raw.size() - 2));
      return true;
    }
    // Escapes in a key (rare): the full parser decodes them, lone surrogates included.
    auto decoded = nlohmann::json::parse(raw, nullptr, false);
    // The parse call has exceptions turned off, so a failure arrives as a discarded value and
    // refuses the whole text.
    if (decoded.is_discarded() || !decoded.is_string()) return false;
    *out = decoded.get<std::string>();
    return true;
  }

  std::string_view m_s;
  std::size_t m_i = 0;
};

}  // namespace

std::optional<json_shape> scan_json_shape(std::string_view text) {
  return scanner(text).run();
}

}  // namespace nerith::rest
