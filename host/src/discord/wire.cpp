#include "wire.hpp"

#include <sodium.h>

#include <array>

namespace nerith::host::discord {
namespace {

void put_u32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

std::uint32_t get_u32(std::string_view bytes) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[i]);
  return v;
}

/// Length in bytes of the UTF-8 sequence starting at `s[i]`, and its code point. A broken
/// sequence counts as one character of one byte, so cutting never runs past the text.
std::size_t next_char(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 1;
  if (b0 < 0x80) {
    cp = b0;
    return 1;
  }
  if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    cp = 0xFFFD;
    return 1;
  }
  if (i + len > s.size()) {
    cp = 0xFFFD;
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      cp = 0xFFFD;
      return 1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  return len;
}

bool is_white_space(char32_t c) {
  // The Unicode White_Space property: what a writer may leave around a title, including the
  // no-break and ideographic spaces some keyboards produce.
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

/// The member `name` as text: nothing when missing or null, an error for any other type.
result<std::optional<std::string>> text_member(const json& record, const char* name,
                                               const std::string& where) {
  const auto it = record.find(name);
  if (it == record.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail(where + name + " must be text or null");
  return std::optional<std::string>{it->get<std::string>()};
}

/// Trimmed, dropped when empty, cut to `chars`.
std::optional<std::string> clean_text(const std::optional<std::string>& text, std::size_t chars) {
  if (!text) return std::nullopt;
  std::string t = trim_text(*text);
  if (t.empty()) return std::nullopt;
  return first_chars(t, chars);
}

}  // namespace

std::string encode_frame(opcode op, std::string_view payload) {
  std::string out;
  out.reserve(k_header_bytes + payload.size());
  put_u32(out, static_cast<std::uint32_t>(op));
  put_u32(out, static_cast<std::uint32_t>(payload.size()));
  out.append(payload);
  return out;
}

frame_header decode_header(std::string_view bytes) {
  return {get_u32(bytes.substr(0, 4)), get_u32(bytes.substr(4, 4))};
}

std::string trim_text(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last character that is not white space
  bool seen = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    const std::size_t len = next_char(text, i, cp);
    if (!is_white_space(cp)) {
      if (!seen) begin = i;
      seen = true;
      end = i + len;
    }
    i += len;
  }
  return seen ? std::string(text.substr(begin, end - begin)) : std::string();
}

std::string first_chars(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; n < chars && i < text.size(); ++n) {
    char32_t cp = 0;
    i += next_char(text, i, cp);
  }
  return std::string(text.substr(0, i));
}

result<activity> read_activity(const json& record) {
  if (!record.is_object()) return fail(std::string("activity must be an object"));
  const std::string where = "activity.";
  activity a;
  struct text_field {
    const char* name;
    std::optional<std::string> activity::*member;
  };
  for (const auto& [name, member] :
       {text_field{"details", &activity::details}, text_field{"state", &activity::state},
        text_field{"largeImage", &activity::large_image},
        text_field{"largeText", &activity::large_text}}) {
    auto text = text_member(record, name, where);
    if (!text) return fail(text.error());
    a.*member = clean_text(*text, k_max_text_chars);
  }

  if (const auto it = record.find("startTimestamp"); it != record.end() && !it->is_null()) {
    if (!it->is_number_integer()) {
      return fail(std::string("activity.startTimestamp must be whole seconds or null"));
    }
    a.start_timestamp = it->get<std::int64_t>();
  }

  if (const auto it = record.find("buttons"); it != record.end() && !it->is_null()) {
    if (!it->is_array()) return fail(std::string("activity.buttons must be a list or null"));
    for (std::size_t i = 0; i < it->size() && i < k_max_buttons; ++i) {
      const json& b = (*it)[i];
      const std::string at = where + "buttons[" + std::to_string(i) + "].";
      if (!b.is_object()) return fail(at.substr(0, at.size() - 1) + " must be an object");
      auto label = text_member(b, "label", at);
      if (!label) return fail(label.error());
      auto url = text_member(b, "url", at);
      if (!url) return fail(url.error());
      auto clean_label = clean_text(*label, k_max_label_chars);
      auto clean_url = clean_text(*url, k_max_url_chars);
      // The client opens the address in the writer's browser: plain http or any other scheme
      // could be used to send them somewhere unencrypted or unexpected, so only https goes.
      if (!clean_label || !clean_url || clean_url->rfind("https://", 0) != 0) continue;
      a.buttons.push_back({std::move(*clean_label), std::move(*clean_url)});
    }
  }
  return a;
}

std::string handshake_payload(std::string_view client_id) {
  nlohmann::ordered_json j;
  j["client_id"] = std::string(client_id);
  j["v"] = 1;
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string set_activity_payload(const std::optional<activity>& a, std::int64_t pid,
                                 std::string_view nonce) {
  // Members in the order the client documents them; ordered_json keeps insertion order.
  nlohmann::ordered_json act = nullptr;
  if (a) {
    act = nlohmann::ordered_json::object();
    if (a->state) act["state"] = *a->state;
    if (a->details) act["details"] = *a->details;
    if (a->start_timestamp) act["timestamps"]["start"] = *a->start_timestamp;
    if (a->large_image || a->large_text) {
      auto& assets = act["assets"];
      if (a->large_image) assets["large_image"] = *a->large_image;
      if (a->large_text) assets["large_text"] = *a->large_text;
    }
    if (!a->buttons.empty()) {
      auto& buttons = act["buttons"] = nlohmann::ordered_json::array();
      for (const auto& b : a->buttons) {
        nlohmann::ordered_json one;
        one["label"] = b.label;
        one["url"] = b.url;
        buttons.push_back(std::move(one));
      }
    }
  }
  nlohmann::ordered_json j;
  j["args"]["activity"] = std::move(act);
  j["args"]["pid"] = pid;
  j["cmd"] = "SET_ACTIVITY";
  j["nonce"] = std::string(nonce);
  return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

result<std::string> new_nonce() {
  // sodium_init is idempotent and thread-safe; its generator is the system's CSPRNG.
  if (sodium_init() < 0) return fail(std::string("random number source unavailable"));
  std::array<unsigned char, 16> b{};
  randombytes_buf(b.data(), b.size());
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0F]);
  }
  return out;
}

}  // namespace nerith::host::discord
