#include "update_check.hpp"

#include <sodium.h>

#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

namespace nerith::host {
namespace {

struct parsed_version {
  std::vector<long> numbers;
  std::string pre;  // empty for a release
};

result<parsed_version> parse_version(std::string_view text) {
  if (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  parsed_version v;
  const auto dash = text.find_first_of("-+");
  auto core = text.substr(0, dash);
  if (dash != std::string_view::npos && text[dash] == '-') {
    v.pre = std::string(text.substr(dash + 1, text.find('+', dash) - dash - 1));
  }
  while (true) {
    const auto dot = core.find('.');
    const auto part = core.substr(0, dot);
    long n = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    if (part.empty() || ec != std::errc{} || end != part.data() + part.size() || n < 0) {
      return fail("not a version: " + std::string(text));
    }
    v.numbers.push_back(n);
    if (dot == std::string_view::npos) break;
    core.remove_prefix(dot + 1);
  }
  return v;
}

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
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), " \r\n", &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return fail("update " + std::string(what) + " is not valid base64");
  }
  out.resize(len);
  return out;
}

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
  const auto n = std::max(va->numbers.size(), vb->numbers.size());
  for (std::size_t i = 0; i < n; ++i) {
    const long x = i < va->numbers.size() ? va->numbers[i] : 0;
    const long y = i < vb->numbers.size() ? vb->numbers[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  if (va->pre == vb->pre) return 0;
  if (va->pre.empty()) return 1;
  if (vb->pre.empty()) return -1;
  return va->pre < vb->pre ? -1 : 1;
}

result<std::optional<update_offer>> parse_update_manifest(std::string_view manifest_text,
                                                          std::string_view platform,
                                                          std::string_view current) {
  using nlohmann::json;
  const auto m = json::parse(manifest_text, nullptr, false);
  if (m.is_discarded() || !m.is_object())
    return fail(std::string("update manifest is not a JSON object"));
  const auto text_field = [&](const json& obj, const char* name) -> std::string {
    const auto it = obj.find(name);
    return it != obj.end() && it->is_string() ? it->get<std::string>() : std::string{};
  };
  update_offer offer;
  offer.version = text_field(m, "version");
  if (offer.version.empty()) return fail(std::string("update manifest has no version"));
  const auto order = compare_versions(offer.version, current);
  if (!order) return fail(order.error());
  if (order.value() <= 0) return std::optional<update_offer>{};
  offer.date = text_field(m, "pub_date");
  offer.body = text_field(m, "notes");
  const auto platforms = m.find("platforms");
  if (platforms == m.end() || !platforms->is_object()) {
    return fail(std::string("update manifest has no platforms"));
  }
  const auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end() || !entry->is_object()) {
    return fail("update manifest has no package for " + std::string(platform));
  }
  offer.url = text_field(*entry, "url");
  offer.signature = text_field(*entry, "signature");
  if (offer.url.rfind("https://", 0) != 0)
    return fail(std::string("update package address must be https"));
  if (offer.signature.empty()) return fail(std::string("update package has no signature"));
  return std::optional<update_offer>{std::move(offer)};
}

result<unit> verify_update_signature(std::string_view data, std::string_view signature_b64,
                                     std::string_view public_key_b64) {
  if (sodium_init() < 0) return fail(std::string("cryptography library failed to start"));
  auto key_file = from_base64(public_key_b64, "key");
  if (!key_file) return fail(key_file.error());
  const auto key_lines = lines_of(key_file.value());
  if (key_lines.size() < 2) return fail(std::string("update key is not a key file"));
  auto key = from_base64(key_lines[1], "key");
  if (!key) return fail(key.error());
  if (key->size() != 42 || key->compare(0, 2, "Ed") != 0) {
    return fail(std::string("update key is not an Ed25519 key"));
  }

  auto sig_file = from_base64(signature_b64, "signature");
  if (!sig_file) return fail(sig_file.error());
  const auto sig_lines = lines_of(sig_file.value());
  if (sig_lines.size() < 2) return fail(std::string("update signature is not a signature file"));
  auto sig = from_base64(sig_lines[1], "signature");
  if (!sig) return fail(sig.error());
  if (sig->size() != 74) return fail(std::string("update signature has the wrong length"));
  const std::string_view alg = std::string_view(sig.value()).substr(0, 2);
  if (sig->compare(2, 8, key.value(), 2, 8) != 0) {
    return fail(std::string("update was signed with another key"));
  }
  const std::string_view pk = std::string_view(key.value()).substr(10);
  const std::string_view sig_bytes = std::string_view(sig.value()).substr(10);

  bool ok = false;
  if (alg == "Ed") {
    ok = ed25519_ok(sig_bytes, data, pk);
  } else if (alg == "ED") {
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
    const std::string signed_text = std::string(sig_bytes) + sig_lines[2].substr(prefix.size());
    if (!ed25519_ok(global.value(), signed_text, pk)) {
      return fail(std::string("update signature's comment was altered"));
    }
  }
  return unit{};
}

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
