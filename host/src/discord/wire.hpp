#pragma once
// What goes over the Discord client's local socket: the frame around each message, the
// handshake, and the activity as the Discord client wants it. Pure functions, no I/O, so the
// exact bytes can be checked without a socket.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"

namespace nerith::host::discord {

using json = nlohmann::json;

/// Frame kinds of the local protocol; we send the first three, the client may also ping.
enum class opcode : std::uint32_t { handshake = 0, frame = 1, close = 2, ping = 3, pong = 4 };

/// A frame starts with the opcode and the payload length, both little-endian u32.
inline constexpr std::size_t k_header_bytes = 8;
/// Most payload bytes we accept in a reply. The client's handshake answer is a few kilobytes;
/// anything far beyond is a confused or hostile peer, and we never allocate on its word.
inline constexpr std::uint32_t k_max_reply_bytes = 64 * 1024;

/// Header followed by the payload bytes.
std::string encode_frame(opcode op, std::string_view payload);

struct frame_header {
  std::uint32_t opcode = 0;
  std::uint32_t length = 0;
};
/// Reads the two little-endian u32 of a header (exactly k_header_bytes).
frame_header decode_header(std::string_view bytes);

/// A link button under the activity.
struct activity_button {
  std::string label;
  std::string url;
};

/// An activity after cleaning: absent members stay absent on the wire.
struct activity {
  std::optional<std::string> state;
  std::optional<std::string> details;
  std::optional<std::string> large_image;
  std::optional<std::string> large_text;
  std::optional<std::int64_t> start_timestamp;
  std::vector<activity_button> buttons;
};

/// Longest texts the Discord client shows, in Unicode characters (not bytes).
inline constexpr std::size_t k_max_text_chars = 128;
inline constexpr std::size_t k_max_label_chars = 32;
inline constexpr std::size_t k_max_url_chars = 512;
inline constexpr std::size_t k_max_buttons = 2;

/// Removes Unicode white space from both ends.
std::string trim_text(std::string_view text);
/// The first `chars` Unicode characters of UTF-8 `text`.
std::string first_chars(std::string_view text, std::size_t chars);

/// Reads the page's activity record ({details, state, largeImage, largeText, startTimestamp,
/// buttons}; each may be null or missing) and cleans it: texts trimmed, empty ones dropped,
/// long ones cut; only the first two buttons are looked at and only https ones with a label
/// survive. A member of the wrong type is an error naming it, so a faulty caller hears why.
result<activity> read_activity(const json& record);

/// {"client_id": id, "v": 1}
std::string handshake_payload(std::string_view client_id);
/// The SET_ACTIVITY command; no activity clears what the client shows.
std::string set_activity_payload(const std::optional<activity>& a, std::int64_t pid,
                                 std::string_view nonce);
/// A fresh random version-4 UUID in its lower-case canonical text form.
result<std::string> new_nonce();

}  // namespace nerith::host::discord
