/*
 * Checks the wire forms from both sides: literal frames go through the decoders, and encoder
 * results are compared with expected JSON or exact bytes. push_frame builds client frames for the
 * binary decoder, since the encoder writes only the server's layout. Refused frames are mostly
 * small variations of valid ones, each aimed at a particular check.
 */
#include "realtime/protocol.hpp"

#include <gtest/gtest.h>

namespace nerith::realtime {
namespace {

using nlohmann::json;

TEST(protocol, text_frames_in_both_versions) {
  auto v2 = decode_text(protocol_version::v2, R"(["1","2","realtime:a","phx_join",{"x":1}])");
  ASSERT_TRUE(v2.ok()) << v2.error();
  EXPECT_EQ(v2->join_ref, "1");
  EXPECT_EQ(v2->ref, "2");
  EXPECT_EQ(v2->topic, "realtime:a");
  EXPECT_EQ(v2->event, "phx_join");
  EXPECT_EQ(v2->payload["x"], 1);

  // This frame leaves join_ref out, which must decode to null rather than fail.
  auto v1 = decode_text(protocol_version::v1,
                        R"({"topic":"phoenix","event":"heartbeat","payload":{},"ref":"7"})");
  ASSERT_TRUE(v1.ok()) << v1.error();
  EXPECT_TRUE(v1->join_ref.is_null());
  EXPECT_EQ(v1->ref, "7");

  message m{json("1"), json(), "realtime:a", "phx_reply", {{"status", "ok"}}};
  // Both sides are compared as parsed JSON, so key order and spacing in the encoded text do not
  // matter.
  EXPECT_EQ(json::parse(encode_text(protocol_version::v2, m)),
            json::parse(R"(["1",null,"realtime:a","phx_reply",{"status":"ok"}])"));
  EXPECT_EQ(json::parse(encode_text(protocol_version::v1, m)),
            json::parse(R"({"topic":"realtime:a","event":"phx_reply","payload":{"status":"ok"},
                            "ref":null,"join_ref":"1"})"));
}

TEST(protocol, malformed_text_frames_are_refused) {
  // After the first two, the v2 cases break one rule each: four elements instead of five, an array
  // as payload, a number as topic, an object as ref. A number would be accepted as a ref, but a
  // topic gets no such conversion. The last case has an empty topic, which passes the type check
  // and fails the emptiness check.
  const std::pair<protocol_version, const char*> bad[] = {
      {protocol_version::v2, "not json"},
      {protocol_version::v2, R"({"topic":"a","event":"b","payload":{}})"},  // v1 shape on v2
      {protocol_version::v2, R"(["1","2","t","e"])"},
      {protocol_version::v2, R"(["1","2","t","e",[1]])"},
      {protocol_version::v2, R"(["1","2",5,"e",{}])"},
      {protocol_version::v2, R"(["1",{},"t","e",{}])"},
      {protocol_version::v1, R"(["1","2","t","e",{}])"},  // v2 shape on v1
      {protocol_version::v1, R"({"topic":"","event":"e","payload":{}})"},
  };
  for (const auto& [v, text] : bad) EXPECT_FALSE(decode_text(v, text).ok()) << text;
}

// Lays out the kind byte, five one-byte lengths, the encoding, then the fields in the same order
// as their lengths. Lengths are not checked, so arguments other than the payload must stay under
// 256 bytes.
std::string push_frame(std::string_view join_ref, std::string_view ref, std::string_view topic,
                       std::string_view event, std::string_view meta, std::uint8_t enc,
                       std::string_view payload) {
  std::string b;
  b.push_back(3);
  b.push_back(static_cast<char>(join_ref.size()));
  b.push_back(static_cast<char>(ref.size()));
  b.push_back(static_cast<char>(topic.size()));
  b.push_back(static_cast<char>(event.size()));
  b.push_back(static_cast<char>(meta.size()));
  b.push_back(static_cast<char>(enc));
  b.append(join_ref).append(ref).append(topic).append(event).append(meta).append(payload);
  return b;
}

TEST(protocol, binary_broadcast_push_is_read_field_by_field) {
  const auto frame = push_frame("4", "12", "realtime:room", "cursor", "", 1, R"({"x":3})");
  auto b = decode_binary(frame);
  ASSERT_TRUE(b.ok()) << b.error();
  EXPECT_EQ(b->join_ref, "4");
  EXPECT_EQ(b->ref, "12");
  EXPECT_EQ(b->topic, "realtime:room");
  EXPECT_EQ(b->event, "cursor");
  EXPECT_EQ(b->encoding, payload_encoding::json);
  EXPECT_EQ(b->payload, R"({"x":3})");

  // The explicit length 3 is needed because the data starts with a zero byte, which would
  // otherwise end the string at once. The bytes are not JSON either, so this shows that encoding 0
  // skips the JSON check.
  const std::string raw("\x00\xff\x01", 3);
  auto bin = decode_binary(push_frame("", "", "realtime:r", "blob", "", 0, raw));
  ASSERT_TRUE(bin.ok());
  EXPECT_EQ(bin->payload, raw);
}

TEST(protocol, broken_binary_frames_are_refused) {
  auto good = push_frame("1", "2", "realtime:r", "e", "", 1, "{}");
  std::string wrong_kind = good;
  wrong_kind[0] = 4;
  // Ten bytes hold the seven-byte header, both one-byte refs and a single byte of the ten-byte
  // topic, so the bounds check fails inside the topic.
  std::string cut = good.substr(0, 10);
  std::string bad_enc = good;
  // Byte 6 is the encoding, for which only 0 and 1 are accepted.
  bad_enc[6] = 7;
  const std::string cases[] = {"",
                               wrong_kind,
                               cut,
                               bad_enc,
                               push_frame("1", "2", "realtime:r", "e", "", 1, "{oops"),
                               push_frame("1", "2", "", "e", "", 1, "{}")};
  // Only the refusal is checked, not which error was given.
  for (const auto& c : cases) EXPECT_FALSE(decode_binary(c).ok());
}

TEST(protocol, server_broadcast_frame_layout) {
  auto f = encode_broadcast("realtime:r", "ev", "", payload_encoding::json, R"({"a":1})");
  ASSERT_TRUE(f.has_value());
  // Kind 4, topic length 10, event length 2, no meta, encoding 1, then the names and payload with
  // no separators. The length 5 keeps the zero byte in the header from cutting the literal short.
  const std::string expected = std::string("\x04\x0a\x02\x00\x01", 5) + "realtime:rev{\"a\":1}";
  EXPECT_EQ(*f, expected);
  // A topic of 256 bytes is the first size that one length byte cannot hold.
  EXPECT_FALSE(encode_broadcast(std::string(256, 't'), "e", "", payload_encoding::json, "{}"));
}

TEST(protocol, versions) {
  EXPECT_EQ(parse_version(""), protocol_version::v1);
  EXPECT_EQ(parse_version("1.0.0"), protocol_version::v1);
  EXPECT_EQ(parse_version("2.0.0"), protocol_version::v2);
  EXPECT_FALSE(parse_version("3.0.0").has_value());
}

}  // namespace
}  // namespace nerith::realtime
