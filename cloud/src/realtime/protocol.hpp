#pragma once
// The channel protocol's wire forms. Protocol 1.0.0 sends JSON objects; 2.0.0 sends JSON arrays
// [join_ref, ref, topic, event, payload] plus binary frames for user broadcasts, which carry
// their payload untouched (JSON text or raw bytes) so the server never re-encodes it.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nerith::realtime {

enum class protocol_version { v1, v2 };

/// Picks the version from the `vsn` URL parameter; nullopt for one we do not speak.
std::optional<protocol_version> parse_version(std::string_view vsn);

/// One text message. join_ref and ref are strings or null.
struct message {
  nlohmann::json join_ref;
  nlohmann::json ref;
  std::string topic;
  std::string event;
  nlohmann::json payload;
};

/// How a broadcast's own payload is encoded inside a binary frame.
enum class payload_encoding : std::uint8_t { binary = 0, json = 1 };

/// A user broadcast as a binary frame carries it.
struct binary_broadcast {
  std::string join_ref;
  std::string ref;
  std::string topic;
  std::string event;
  std::string meta;  // JSON text or empty
  payload_encoding encoding = payload_encoding::json;
  std::string payload;
};

/// Frame kinds: client->server user broadcast push, server->client user broadcast.
inline constexpr std::uint8_t kind_broadcast_push = 3;
inline constexpr std::uint8_t kind_broadcast = 4;

/// Parses a text frame; fails on bad JSON or a wrong shape (the socket is then closed).
common::result<message, std::string> decode_text(protocol_version v, std::string_view text);

/// Parses a client->server binary frame (kind 3).
common::result<binary_broadcast, std::string> decode_binary(std::string_view bytes);

/// Encodes a text frame.
std::string encode_text(protocol_version v, const message& m);

/// Encodes a server->client user broadcast (kind 4); nullopt when a name is over 255 bytes.
std::optional<std::string> encode_broadcast(std::string_view topic, std::string_view event,
                                            std::string_view meta, payload_encoding enc,
                                            std::string_view payload);

}  // namespace nerith::realtime
