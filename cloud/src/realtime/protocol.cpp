/*
 * Translates between wire frames and message structs, for text in two versions and for binary
 * broadcasts. The text functions take the version as an argument and keep no state between calls.
 * Decoding moves fields out first and then checks them, so both text layouts share one set of
 * rules, and bad input comes back as an error string. The binary decoder and encoder use different
 * headers: the incoming one has seven bytes, the outgoing one five, as it carries no refs.
 */
#include "realtime/protocol.hpp"

namespace nerith::realtime {

using nlohmann::json;

std::optional<protocol_version> parse_version(std::string_view vsn) {
  // Clients that name no version speak the original one.
  if (vsn.empty() || vsn == "1.0.0") return protocol_version::v1;
  if (vsn == "2.0.0") return protocol_version::v2;
  return std::nullopt;
}

namespace {

bool is_ref(const json& j) {
  return j.is_null() || j.is_string();
}

// Some clients send refs as numbers; treat them as their text so replies match.
json normalise_ref(const json& j) {
  // An integer 7 becomes "7". Other types pass through unchanged, so a fraction, boolean or object
  // is still refused by is_ref later.
  if (j.is_number_integer()) return std::to_string(j.get<long long>());
  return j;
}

}  // namespace

common::result<message, std::string> decode_text(protocol_version v, std::string_view text) {
  // The false argument turns parse exceptions off; bad JSON yields a discarded value instead,
  // tested on the next line.
  const json j = json::parse(text, nullptr, false);
  if (j.is_discarded()) return common::fail(std::string("message is not JSON"));
  message m;
  json topic, event;
  if (v == protocol_version::v2) {
    if (!j.is_array() || j.size() != 5) {
      return common::fail(std::string("message must be [join_ref, ref, topic, event, payload]"));
    }
    m.join_ref = normalise_ref(j[0]);
    m.ref = normalise_ref(j[1]);
    topic = j[2];
    event = j[3];
    m.payload = j[4];
  } else {
    if (!j.is_object()) return common::fail(std::string("message must be a JSON object"));
    // An absent ref counts as null and an absent payload as an empty object. An absent topic or
    // event also becomes null, which the string check below refuses, and so is a payload given
    // explicitly as null.
    m.join_ref = normalise_ref(j.value("join_ref", json()));
    m.ref = normalise_ref(j.value("ref", json()));
    topic = j.value("topic", json());
    event = j.value("event", json());
    m.payload = j.value("payload", json::object());
  }
  if (!is_ref(m.join_ref) || !is_ref(m.ref)) return common::fail(std::string("bad ref"));
  if (!topic.is_string() || !event.is_string()) {
    return common::fail(std::string("topic and event must be strings"));
  }
  m.topic = topic.get<std::string>();
  m.event = event.get<std::string>();
  if (m.topic.empty() || m.event.empty()) return common::fail(std::string("empty topic or event"));
  if (!m.payload.is_object()) return common::fail(std::string("payload must be an object"));
  return m;
}

common::result<binary_broadcast, std::string> decode_binary(std::string_view b) {
  constexpr std::size_t header = 7;
  if (b.size() < header) return common::fail(std::string("binary frame too short"));
  // Without the cast, a length of 128 or more would turn negative where char is signed, then huge
  // as a size_t.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(b[i]); };
  if (byte(0) != kind_broadcast_push) return common::fail(std::string("unknown binary frame kind"));
  const std::size_t lens[5] = {byte(1), byte(2), byte(3), byte(4), byte(5)};
  const std::uint8_t enc = byte(6);
  if (enc > 1) return common::fail(std::string("unknown payload encoding"));
  std::size_t off = header;
  std::string fields[5];
  for (int i = 0; i < 5; ++i) {
    // This keeps off within the frame, so no substr here can throw. With lengths 1, 1 and 10 in a
    // 10-byte frame, the refs end at offset 9 and the topic would need 19, so the frame is
    // refused.
    if (off + lens[i] > b.size()) return common::fail(std::string("binary frame cut short"));
    fields[i] = std::string(b.substr(off, lens[i]));
    off += lens[i];
  }
  binary_broadcast out;
  out.join_ref = std::move(fields[0]);
  out.ref = std::move(fields[1]);
  out.topic = std::move(fields[2]);
  out.event = std::move(fields[3]);
  out.meta = std::move(fields[4]);
  out.encoding = static_cast<payload_encoding>(enc);
  // The payload has no length of its own: it is whatever follows the five fields, possibly
  // nothing. An empty payload passes as binary but fails the JSON check below.
  out.payload = std::string(b.substr(off));
  if (out.topic.empty()) return common::fail(std::string("binary frame without topic"));
  // accept only checks the syntax; the payload text itself is kept byte for byte.
  if (out.encoding == payload_encoding::json && !json::accept(out.payload)) {
    return common::fail(std::string("broadcast payload is not JSON"));
  }
  if (!out.meta.empty() && !json::accept(out.meta)) {
    return common::fail(std::string("broadcast meta is not JSON"));
  }
  return out;
}

// dump throws if a string in the message is not valid UTF-8.
std::string encode_text(protocol_version v, const message& m) {
  if (v == protocol_version::v2) {
    return json::array({m.join_ref, m.ref, m.topic, m.event, m.payload}).dump();
  }
  return json{{"topic", m.topic},
              {"event", m.event},
              {"payload", m.payload},
              {"ref", m.ref},
              {"join_ref", m.join_ref}}
      .dump();
}

std::optional<std::string> encode_broadcast(std::string_view topic, std::string_view event,
                                            std::string_view meta, payload_encoding enc,
                                            std::string_view payload) {
  // Each length is written as one byte, so 256 would wrap to 0 and shift every later field for the
  // reader. The payload runs to the end of the frame and needs no limit here.
  if (topic.size() > 255 || event.size() > 255 || meta.size() > 255) return std::nullopt;
  std::string out;
  out.reserve(5 + topic.size() + event.size() + meta.size() + payload.size());
  out.push_back(static_cast<char>(kind_broadcast));
  out.push_back(static_cast<char>(topic.size()));
  out.push_back(static_cast<char>(event.size()));
  out.push_back(static_cast<char>(meta.size()));
  out.push_back(static_cast<char>(enc));
  out.append(topic);
  out.append(event);
  out.append(meta);
  out.append(payload);
  return out;
}

}  // namespace nerith::realtime
