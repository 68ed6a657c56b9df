#pragma once
// Test only: a stand-in for the Discord desktop client. It listens on a Unix socket, records
// every frame it receives byte for byte, and answers the handshake the way a test asks, from
// a proper welcome to silence or garbage.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "discord/wire.hpp"

namespace nerith::host::discord::testing {

/// How the fake answers a handshake.
enum class handshake_answer {
  ready,        // a READY event, as a running client does
  error_event,  // an ERROR event (an unknown application id)
  close_frame,  // a close frame with a reason
  oversized,    // a header announcing a gigabyte, then nothing
  bad_utf8,     // a payload that is not UTF-8
  bad_json,     // UTF-8 that is not JSON
  silent,       // nothing at all
};

struct recorded_frame {
  int connection = 0;  // 1 for the first accepted connection, and so on
  std::uint32_t opcode = 0;
  std::string payload;
  std::string raw;  // header and payload exactly as they arrived
};

/// A temporary folder removed with everything in it.
class temp_folder {
 public:
  temp_folder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "nerith-discord-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
  }
  ~temp_folder() {
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
  }
  const std::filesystem::path& path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

class fake_discord {
 public:
  explicit fake_discord(std::filesystem::path socket_path,
                        handshake_answer answer = handshake_answer::ready)
      : m_path(std::move(socket_path)), m_answer(answer) {
    start();
  }
  ~fake_discord() { stop(); }

  /// Starts listening (again, after stop()).
  void start() {
    std::filesystem::create_directories(m_path.parent_path());
    m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, m_path.c_str(), sizeof addr.sun_path - 1);
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 8) != 0) {
      throw std::runtime_error("fake discord cannot listen at " + m_path.string());
    }
    if (::pipe(m_wake) != 0) throw std::runtime_error("pipe failed");
    m_thread = std::thread([this] { run(); });
  }

  /// The client going away: every connection and the socket file disappear.
  void stop() {
    if (!m_thread.joinable()) return;
    const char b = 'x';
    (void)::write(m_wake[1], &b, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::close(m_listen);
    std::error_code ec;
    std::filesystem::remove(m_path, ec);
  }

  void set_answer(handshake_answer a) { m_answer = a; }

  std::vector<recorded_frame> frames() {
    std::lock_guard g(m_mutex);
    return m_frames;
  }
  int connections() {
    std::lock_guard g(m_mutex);
    return m_connections;
  }
  /// Waits until at least `n` frames have arrived; false if they never do (a hang guard,
  /// not a measure of speed).
  bool wait_for_frames(std::size_t n) {
    std::unique_lock g(m_mutex);
    return m_arrived.wait_for(g, std::chrono::seconds(20), [&] { return m_frames.size() >= n; });
  }

 private:
  struct client {
    int fd;
    int number;
  };

  static bool read_exact(int fd, char* out, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      const ssize_t r = ::recv(fd, out + got, n - got, 0);
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  }

  static void send_raw(int fd, const std::string& bytes) {
    (void)::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  }

  void answer_handshake(int fd) {
    switch (m_answer.load()) {
      case handshake_answer::ready:
        send_raw(fd,
                 encode_frame(opcode::frame, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})"));
        break;
      case handshake_answer::error_event:
        send_raw(fd, encode_frame(opcode::frame,
                                  R"({"cmd":"DISPATCH","evt":"ERROR","data":{"code":4000,)"
                                  R"("message":"Invalid Client ID"}})"));
        break;
      case handshake_answer::close_frame:
        send_raw(fd, encode_frame(opcode::close, R"({"code":4000,"message":"Invalid Client ID"})"));
        break;
      case handshake_answer::oversized: {
        std::string header = encode_frame(opcode::frame, "");
        header[4] = header[5] = header[6] = 0;
        header[7] = 0x40;  // 1 GiB announced
        send_raw(fd, header);
        break;
      }
      case handshake_answer::bad_utf8:
        send_raw(fd, encode_frame(opcode::frame, "{\"evt\":\"\xff\xfe\"}"));
        break;
      case handshake_answer::bad_json:
        send_raw(fd, encode_frame(opcode::frame, "{\"evt\": READY"));
        break;
      case handshake_answer::silent:
        break;
    }
  }

  /// Reads one frame from `c`; false when the connection ended.
  bool serve(const client& c) {
    char header[k_header_bytes];
    if (!read_exact(c.fd, header, sizeof header)) return false;
    const frame_header h = decode_header(std::string_view(header, sizeof header));
    std::string payload(h.length, '\0');
    if (h.length > 0 && !read_exact(c.fd, payload.data(), h.length)) return false;
    {
      std::lock_guard g(m_mutex);
      m_frames.push_back(
          {c.number, h.opcode, payload, std::string(header, sizeof header) + payload});
    }
    m_arrived.notify_all();
    if (h.opcode == static_cast<std::uint32_t>(opcode::handshake)) answer_handshake(c.fd);
    // Like the real client, every command gets an answer the caller may never read.
    if (h.opcode == static_cast<std::uint32_t>(opcode::frame)) {
      send_raw(c.fd, encode_frame(opcode::frame, R"({"cmd":"SET_ACTIVITY","evt":null})"));
    }
    return h.opcode != static_cast<std::uint32_t>(opcode::close);
  }

  void run() {
    std::vector<client> clients;
    for (;;) {
      std::vector<pollfd> fds{{m_wake[0], POLLIN, 0}, {m_listen, POLLIN, 0}};
      for (const auto& c : clients) fds.push_back({c.fd, POLLIN, 0});
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents != 0) break;
      if (fds[1].revents & POLLIN) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
          std::lock_guard g(m_mutex);
          clients.push_back({fd, ++m_connections});
        }
      }
      for (std::size_t i = 2; i < fds.size(); ++i) {
        if (fds[i].revents == 0) continue;
        const auto it = std::find_if(clients.begin(), clients.end(),
                                     [&](const client& c) { return c.fd == fds[i].fd; });
        if (it != clients.end() && !serve(*it)) {
          ::close(it->fd);
          clients.erase(it);
        }
      }
    }
    for (const auto& c : clients) ::close(c.fd);
  }

  std::filesystem::path m_path;
  std::atomic<handshake_answer> m_answer;
  int m_listen = -1;
  int m_wake[2] = {-1, -1};
  std::thread m_thread;
  std::mutex m_mutex;
  std::condition_variable m_arrived;
  std::vector<recorded_frame> m_frames;
  int m_connections = 0;
};

}  // namespace nerith::host::discord::testing
