/*
 * Decides whether a manifest offers a newer build for this platform, and whether downloaded bytes
 * were signed with the expected key. The first path parses the manifest, orders its version
 * against the running one and only then picks the package entry. The second decodes the key and
 * signature files, matches their key ids, and checks the package signature and then the signed
 * comment. The paths share no state: an offer carries its signature unverified, and the caller has
 * to pass it to the second path with the downloaded data. Failures come back as message texts,
 * which the tests compare word for word.
 */
#include "update_check.hpp"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

namespace nerith::host {
namespace {

// The leading "v" and the build metadata are not kept, so "v1.2.3+5" and "1.2.3" parse to the same
// value.
struct parsed_version {
  long numbers[3] = {0, 0, 0};
  std::vector<std::string> pre;  // dot-separated pre-release identifiers; empty for a release
};

bool all_digits(std::string_view s) {
  // Refusing empty text is what rejects "1..2", whose middle part is empty.
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

bool identifier_chars(std::string_view s) {
  // An empty identifier is an error, so "1.2.3-", "1.2.3+" and "1.2.3-beta..1" are all refused.
  if (s.empty()) return false;
  for (char c : s) {
    const bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
    if (!ok) return false;
  }
  return true;
}

// Returns at least one part and keeps empty ones: "1..2" gives "1", "" and "2", and empty text
// gives a single empty part. The parts are views into `text` and must not outlive it.
std::vector<std::string_view> split_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  while (true) {
    const auto dot = text.find('.');
    parts.push_back(text.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    text.remove_prefix(dot + 1);
  }
}

/// A semantic version: MAJOR.MINOR.PATCH, an optional "-pre.release" and "+build" (ignored
/// when ordering). A leading "v", as release tags often carry, is allowed.
result<parsed_version> parse_version(std::string_view text) {
  // Quotes the whole input, not the piece being parsed at the time.
  const auto not_a_version = [&] { return fail("not a semantic version: " + std::string(text)); };
  std::string_view rest = text;
  if (!rest.empty() && rest.front() == 'v') rest.remove_prefix(1);
  // Build metadata has to be cut off first because it may contain a dash: in "1.2.3+a-b" the dash
  // does not start a pre-release.
  if (const auto plus = rest.find('+'); plus != std::string_view::npos) {
    for (auto id : split_dots(rest.substr(plus + 1)))
      if (!identifier_chars(id)) return not_a_version();
    rest = rest.substr(0, plus);
  }
  parsed_version v;
  // Only the first dash separates, so "1.0.0-x-y" has the single identifier "x-y".
  if (const auto dash = rest.find('-'); dash != std::string_view::npos) {
    for (auto id : split_dots(rest.substr(dash + 1))) {
      // Numeric identifiers may not have leading zeros: "0" passes and "01" does not.
      // `compare_pre` relies on this when it compares lengths.
      if (!identifier_chars(id) || (all_digits(id) && id.size() > 1 && id.front() == '0'))
        return not_a_version();
      v.pre.emplace_back(id);
    }
    rest = rest.substr(0, dash);
  }
  const auto core = split_dots(rest);
  if (core.size() != 3) return not_a_version();
  for (std::size_t i = 0; i < 3; ++i) {
    const auto part = core[i];
    // Leading zeros are not allowed: "01" and "1" would otherwise be two spellings of one.
    if (!all_digits(part) || (part.size() > 1 && part.front() == '0')) return not_a_version();
    // A number too large for `long` is reported by `from_chars` and refused, so it cannot wrap
    // round and sort as a small one.
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v.numbers[i]);
    if (ec != std::errc{} || end != part.data() + part.size()) return not_a_version();
  }
  return v;
}

/// Pre-release identifiers compare numerically when both are numbers, as text otherwise, and
/// a number sorts before text; a shorter list sorts first when all it has is equal.
int compare_pre(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    const bool na = all_digits(a[i]);
    const bool nb = all_digits(b[i]);
    if (na && nb) {
      // Without leading zeros the longer number is the larger, so "10" beats "2" by length alone.
      // At equal length, text order matches numeric order. Nothing is converted, so long
      // identifiers cannot overflow.
      if (a[i].size() != b[i].size()) return a[i].size() < b[i].size() ? -1 : 1;
      if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    } else if (na != nb) {
      return na ? -1 : 1;
    } else if (a[i] != b[i]) {
      return a[i] < b[i] ? -1 : 1;
    }
  }
  // All shared identifiers were equal, so length decides: "alpha" sorts before "alpha.1".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

/// https anywhere; plain http only for this machine itself, where nothing travels a network.
/// The signature is what makes a package trustworthy either way.
bool acceptable_package_address(std::string_view url) {
  if (url.rfind("https://", 0) == 0) return url.size() > 8;
  for (std::string_view local : {"http://127.0.0.1:", "http://127.0.0.1/", "http://localhost:",
                                 "http://localhost/", "http://[::1]:", "http://[::1]/"}) {
    if (url.rfind(local, 0) == 0) return true;
  }
  return false;
}

// Empty lines in the middle are kept, so line positions stay meaningful, while a final newline
// adds no extra line: "a\nb\n" gives two. Windows line endings are accepted.
std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    auto line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.emplace_back(line);
    start = end + 1;
  }
  return out;
}

result<std::string> from_base64(std::string_view text, std::string_view what) {
  // Four characters decode to three bytes, and the extra 3 covers an incomplete last group: 4
  // characters reserve 6 bytes. The string is cut to the decoded length afterwards.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  // Spaces and line breaks are skipped. With no end pointer passed, libsodium fails on trailing
  // characters it could not decode.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), " \r\n", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fail("update " + std::string(what) + " is not valid base64");
  }
  out.resize(len);
  return out;
}

// Reads 64 bytes from `sig` and 32 from `key` without looking at their lengths, so callers have to
// check sizes first.
bool ed25519_ok(std::string_view sig, std::string_view message, std::string_view key) {
  return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.data()),
                                     reinterpret_cast<const unsigned char*>(message.data()),
                                     message.size(),
                                     reinterpret_cast<const unsigned char*>(key.data())) == 0;
}

}  // namespace

result<int> compare_versions(std::string_view a, std::string_view b) {
  auto va = parse_version(a);
  if (!va) return fail(va.error());
  auto vb = parse_version(b);
  if (!vb) return fail(vb.error());
  // The first differing number decides: 0.4.0 beats 0.3.99 at the second position.
  for (std::size_t i = 0; i < 3; ++i) {
    if (va->numbers[i] != vb->numbers[i]) return va->numbers[i] < vb->numbers[i] ? -1 : 1;
  }
  // A pre-release comes before the release it leads to.
  if (va->pre.empty() != vb->pre.empty()) return va->pre.empty() ? 1 : -1;
  // Reached only when both sides have pre-release identifiers or neither has. With just one empty
  // list, the shorter-first rule would wrongly put the release first.
  return compare_pre(va->pre, vb->pre);
}

result<std::optional<update_offer>> parse_update_manifest(std::string_view manifest_text,
                                                          std::string_view platform,
                                                          std::string_view current) {
  using nlohmann::json;
  // The false argument turns exceptions off; bad JSON comes back as a discarded value.
  const auto m = json::parse(manifest_text, nullptr, false);
  if (m.is_discarded())
    return fail(std::string("failed to deserialize update response: not valid JSON"));
  if (!m.is_object())
    return fail(std::string("failed to deserialize update response: not a JSON object"));
  // A missing field and one of the wrong type both read as empty, so one emptiness check covers
  // both for required fields, and optional ones simply stay blank.
  const auto text_field = [&](const json& obj, const char* name) -> std::string {
    const auto it = obj.find(name);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string{};
  };
  update_offer offer;
  offer.version = text_field(m, "version");
  if (offer.version.empty()) return fail(std::string("update manifest has no version"));
  const auto order = compare_versions(offer.version, current);
  if (!order) return fail(order.error());
  // Success holding nothing means "up to date". Returning here, before packages are examined,
  // keeps a manifest without a package for this platform from being an error when there is nothing
  // to install.
  if (order.value() <= 0) return std::optional<update_offer>{};
  offer.date = text_field(m, "pub_date");
  offer.body = text_field(m, "notes");
  // Packages are listed per platform; a manifest for one platform only may carry its package
  // at the top instead.
  const json* entry = nullptr;
  const auto platforms = m.find("platforms");
  if (platforms != m.end() && platforms->is_object()) {
    // Once a `platforms` object exists, only it counts: a missing platform leaves `entry` null
    // even if the top level has an address.
    const auto it = platforms->find(std::string(platform));
    if (it != platforms->end() && it->is_object()) entry = &*it;
  } else if (m.contains("url") || m.contains("signature")) {
    entry = &m;
  } else {
    return fail(std::string("update manifest has no platforms"));
  }
  if (entry == nullptr) return fail("update manifest has no package for " + std::string(platform));
  // `entry` points into `m`, so the texts are copied out while `m` is still alive.
  offer.url = text_field(*entry, "url");
  offer.signature = text_field(*entry, "signature");
  if (!acceptable_package_address(offer.url))
    return fail(std::string("update package address must be https"));
  if (offer.signature.empty()) return fail(std::string("update package has no signature"));
  return std::optional<update_offer>{std::move(offer)};
}

result<unit> verify_update_signature(std::string_view data, std::string_view signature_b64,
                                     std::string_view public_key_b64) {
  // Returns 1 when the library was already started, so only a negative result is a failure and
  // repeated calls are fine.
  if (sodium_init() < 0) return fail(std::string("cryptography library failed to start"));
  auto key_file = from_base64(public_key_b64, "key");
  if (!key_file) return fail(key_file.error());
  const auto key_lines = lines_of(key_file.value());
  if (key_lines.size() < 2) return fail(std::string("update key is not a key file"));
  // Base64 is applied twice: once around the whole file, and again on its second line.
  auto key = from_base64(key_lines[1], "key");
  if (!key) return fail(key.error());
  // 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key.
  if (key->size() != 42 || key->compare(0, 2, "Ed") != 0) {
    return fail(std::string("update key is not an Ed25519 key"));
  }

  auto sig_file = from_base64(signature_b64, "signature");
  if (!sig_file) return fail(sig_file.error());
  const auto sig_lines = lines_of(sig_file.value());
  if (sig_lines.size() < 2) return fail(std::string("update signature is not a signature file"));
  auto sig = from_base64(sig_lines[1], "signature");
  if (!sig) return fail(sig.error());
  // 2 algorithm bytes, 8 id bytes and 64 signature bytes. This check is also what makes the fixed
  // offsets below valid.
  if (sig->size() != 74) return fail(std::string("update signature has the wrong length"));
  const std::string_view alg = std::string_view(sig.value()).substr(0, 2);
  // Compares the two 8-byte key ids. A match proves nothing by itself; it gives a clearer message
  // for a wrong key before the real check.
  if (sig->compare(2, 8, key.value(), 2, 8) != 0) {
    return fail(std::string("update was signed with another key"));
  }
  const std::string_view pk = std::string_view(key.value()).substr(10);
  const std::string_view sig_bytes = std::string_view(sig.value()).substr(10);

  bool ok = false;
  if (alg == "Ed") {
    ok = ed25519_ok(sig_bytes, data, pk);
  } else if (alg == "ED") {
    // The digest has to be the full 64 bytes: BLAKE2b takes the output length into account, so a
    // shorter one would not be a prefix of this and would not verify.
    unsigned char digest[crypto_generichash_BYTES_MAX];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()),
                       data.size(), nullptr, 0);
    ok =
        ed25519_ok(sig_bytes, std::string_view(reinterpret_cast<char*>(digest), sizeof digest), pk);
  } else {
    return fail(std::string("update signature uses an unknown algorithm"));
  }
  if (!ok) return fail(std::string("update signature does not match the package"));

  if (sig_lines.size() >= 4 && !sig_lines[2].empty()) {
    constexpr std::string_view prefix = "trusted comment: ";
    if (sig_lines[2].rfind(prefix, 0) != 0)
      return fail(std::string("update signature is malformed"));
    auto global = from_base64(sig_lines[3], "signature");
    if (!global || global->size() != 64) return fail(std::string("update signature is malformed"));
    // The second signature covers the 64 signature bytes followed by the comment without its
    // prefix, which ties the comment to this package signature. Moving it to another file breaks
    // it.
    const std::string signed_text = std::string(sig_bytes) + sig_lines[2].substr(prefix.size());
    if (!ed25519_ok(global.value(), signed_text, pk)) {
      return fail(std::string("update signature's comment was altered"));
    }
  }
  return unit{};
}

// Fixed when the program is built and has to match the manifest's keys exactly. On other platforms
// a `platforms` list would need an "unknown" entry, while a manifest with its package at the top
// does not consult this key.
std::string_view update_platform_key() {
#if defined(__linux__) && defined(__x86_64__)
  return "linux-x86_64";
#elif defined(__linux__) && defined(__aarch64__)
  return "linux-aarch64";
#elif defined(__APPLE__) && defined(__aarch64__)
  return "darwin-aarch64";
#else
  return "unknown";
#endif
}

}  // namespace nerith::host
