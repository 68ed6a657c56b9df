#pragma once
// The Discord client's local socket: finding it, and one open connection speaking frames.
// POSIX only (Unix-domain stream sockets); nothing here knows about the toolkit.
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.hpp"
#include "wire.hpp"

namespace nerith::host::discord {

/// Reads one environment variable; nothing when unset.
using env_lookup = std::function<std::optional<std::string>(const char* name)>;
/// The process environment.
env_lookup process_environment();

/// Every path the client's socket may have, in the order they are tried: for n = 0..9, the
/// runtime folder itself, then the sandboxed installs' folders below it. Empty when no
/// candidate variable names a folder.
std::vector<std::filesystem::path> socket_candidates(const env_lookup& env);
/// The first candidate that exists, or "find_pipe: could not find pipe".
result<std::filesystem::path> find_socket(const env_lookup& env);

/// A frame as read from the client.
struct reply_frame {
  std::uint32_t opcode = 0;
  std::string payload;
};

/// One connected socket; closes it on destruction. Every read and write gives up after the
/// timeout, so a client that stops answering cannot hold a caller (or a lock) for long.
class ipc_connection {
 public:
  ipc_connection(ipc_connection&& other) noexcept;
  ipc_connection& operator=(ipc_connection&& other) noexcept;
  ipc_connection(const ipc_connection&) = delete;
  ipc_connection& operator=(const ipc_connection&) = delete;
  ~ipc_connection();

  /// Connects to the socket at `path`.
  static result<ipc_connection> open(const std::filesystem::path& path,
                                     std::chrono::milliseconds timeout);

  /// Sends one whole frame.
  result<unit> send(opcode op, std::string_view payload);
  /// Reads one frame: header, then exactly its length (at most k_max_reply_bytes).
  result<reply_frame> read_frame();
  /// Throws away whatever the client has sent since (answers to our commands, which we do not
  /// wait for) without blocking. False when the client has closed its end.
  bool drain();

 private:
  explicit ipc_connection(int fd) : m_fd(fd) {}
  result<unit> read_exact(char* out, std::size_t n);
  int m_fd = -1;
};

}  // namespace nerith::host::discord
