/*
 * Locates the Discord client's Unix socket and exchanges frames over it. Candidate paths are built
 * from environment variables read through a caller-supplied function, and the first one that
 * exists can be passed to `open`. That sets timeouts on the socket itself, which is why the
 * blocking loops in `send` and `read_exact` see EAGAIN when the client is silent. Failures come
 * back as results with a text. One that strikes in the middle of a frame leaves the stream out of
 * step, so the connection should then be dropped.
 */
#include "ipc.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace nerith::host::discord {
namespace {

/// Folders below the runtime folder where sandboxed installs (Flatpak, Snap) and a popular
/// alternative client put their socket, in the order they are tried.
constexpr const char* k_sub_folders[] = {
    "",
    "app/com.discordapp.Discord",
    "app/dev.vencord.Vesktop",
    ".flatpak/com.discordapp.Discord/xdg-run",
    ".flatpak/dev.vencord.Vesktop/xdg-run",
    "snap.discord-canary",
    "snap.discord",
};

// Call this straight after the failed system call, before another one can change errno.
std::string errno_text(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

/// The runtime folder the client puts its socket in.
std::optional<std::filesystem::path> runtime_folder(const env_lookup& env) {
  // The first variable that names an existing folder wins; one that is unset, empty or names
  // something else passes the choice to the next.
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR", "TMP", "TEMP"}) {
    auto value = env(name);
    if (!value || value->empty()) continue;
    std::filesystem::path folder(*value);
    // Inside a Snap the runtime folder is the snap's own below the user's; the client's
    // socket is in the user's.
    if (std::string_view(name) == "XDG_RUNTIME_DIR" && env("SNAPTEMP")) {
      // A trailing slash would make `parent_path` remove just the slash. "/run/user/1000/snap.x/"
      // first becomes "/run/user/1000/snap.x", and the next step then gives "/run/user/1000".
      folder = folder.lexically_normal();
      if (!folder.has_filename()) folder = folder.parent_path();
      folder = folder.parent_path();
    }
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return folder;
  }
  return std::nullopt;
}

}  // namespace

env_lookup process_environment() {
  return [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    if (v == nullptr) return std::nullopt;
    return std::string(v);
  };
}

std::vector<std::filesystem::path> socket_candidates(const env_lookup& env) {
  std::vector<std::filesystem::path> out;
  const auto base = runtime_folder(env);
  if (!base) return out;
  // The number is the outer loop: all seven folders are tried for discord-ipc-0 before any for
  // discord-ipc-1, which makes 70 paths in total.
  for (int n = 0; n < 10; ++n) {
    const std::string file = "discord-ipc-" + std::to_string(n);
    for (const char* sub : k_sub_folders) {
      out.push_back(*sub == '\0' ? *base / file : *base / sub / file);
    }
  }
  return out;
}

result<std::filesystem::path> find_socket(const env_lookup& env) {
  for (const auto& path : socket_candidates(env)) {
    std::error_code ec;
    // Only existence is tested; whether something is listening shows when `open` connects.
    if (std::filesystem::exists(path, ec)) return path;
  }
  return fail(std::string("find_pipe: could not find pipe"));
}

ipc_connection::ipc_connection(ipc_connection&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)) {}

ipc_connection& ipc_connection::operator=(ipc_connection&& other) noexcept {
  // Without this check, a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

ipc_connection::~ipc_connection() {
  if (m_fd >= 0) ::close(m_fd);
}

result<ipc_connection> ipc_connection::open(const std::filesystem::path& path,
                                            std::chrono::milliseconds timeout) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string p = path.string();
  // The terminating NUL needs room too, hence >=. On Linux `sun_path` has 108 bytes, so the
  // longest path accepted is 107.
  if (p.size() >= sizeof addr.sun_path) return fail("socket path too long: " + p);
  std::memcpy(addr.sun_path, p.c_str(), p.size() + 1);

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(errno_text("socket"));
  // From here `conn` owns the descriptor, so each early return below closes it. The error text is
  // built before that close can touch errno.
  ipc_connection conn(fd);
  timeval tv{};
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. A timeout of 0
  // would mean waiting without limit. The options are set before connecting because on Linux the
  // send timeout bounds `connect` as well.
  tv.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  tv.tv_usec = static_cast<suseconds_t>((timeout.count() % 1000) * 1000);
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0 ||
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) != 0) {
    return fail(errno_text("setsockopt"));
  }
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    return fail(errno_text("connect"));
  }
  return conn;
}

result<unit> ipc_connection::send(opcode op, std::string_view payload) {
  const std::string frame = encode_frame(op, payload);
  std::size_t sent = 0;
  // The socket may take only part of a frame, so the rest is offered again. The timeout applies to
  // each call, not to the frame as a whole.
  while (sent < frame.size()) {
    // MSG_NOSIGNAL: a client that went away must give us EPIPE, not kill the process.
    const ssize_t n = ::send(m_fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return fail(std::string("timed out writing to the Discord client"));
      }
      return fail(errno_text("write to the Discord client"));
    }
    sent += static_cast<std::size_t>(n);
  }
  return unit{};
}

result<unit> ipc_connection::read_exact(char* out, std::size_t n) {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = ::recv(m_fd, out + got, n - got, 0);
    if (r == 0) return fail(std::string("the Discord client closed the connection"));
    if (r < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // `read_frame` recognises a timeout by the words "timed out" at the start of this message,
        // so they must stay there.
        return fail(std::string("timed out waiting for the Discord client"));
      }
      return fail(errno_text("read from the Discord client"));
    }
    got += static_cast<std::size_t>(r);
  }
  return unit{};
}

result<reply_frame> ipc_connection::read_frame() {
  char header[k_header_bytes];
  if (auto r = read_exact(header, sizeof header); !r) {
    // A timeout is worth telling apart: the client is there but silent.
    if (r.error().rfind("timed out", 0) == 0) return fail(r.error());
    return fail(std::string("failed to decode header"));
  }
  const frame_header h = decode_header(std::string_view(header, sizeof header));
  // The length comes from the other side, so it is checked before a buffer of that size is
  // allocated.
  if (h.length > k_max_reply_bytes) return fail(std::string("failed to decode header"));
  if (h.opcode > static_cast<std::uint32_t>(opcode::pong)) {
    return fail(std::string("failed to decode opcode"));
  }
  reply_frame f{h.opcode, std::string(h.length, '\0')};
  if (h.length > 0) {
    if (auto r = read_exact(f.payload.data(), h.length); !r) return fail(r.error());
  }
  return f;
}

bool ipc_connection::drain() {
  char buf[4096];
  for (;;) {
    // MSG_DONTWAIT makes this one call return at once, whatever timeout the socket has.
    const ssize_t r = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
    if (r > 0) continue;
    if (r == 0) return false;
    if (errno == EINTR) continue;
    // Having nothing left to read means the client is still connected; any other error is reported
    // like a closed connection.
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

}  // namespace nerith::host::discord
