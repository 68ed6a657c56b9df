#pragma once
// The one connection to the Discord client that the whole process shares, and the three
// things the page asks of it: connect, publish an activity, clear.
#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.hpp"
#include "ipc.hpp"
#include "wire.hpp"

namespace nerith::host::discord {

struct presence_options {
  /// Where the socket search reads its folders from.
  env_lookup env = process_environment();
  /// Longest wait for any single read or write on the socket.
  std::chrono::milliseconds io_timeout{3000};
};

/// Thread-safe: every operation holds the one lock for the whole of its socket traffic.
class presence_client {
 public:
  explicit presence_client(presence_options options = {});

  /// Makes sure a connection for `client_id` (trimmed) is open: reuses one for the same id,
  /// closes one for another id first.
  result<unit> connect(std::string_view client_id);
  /// Connects if needed, then publishes the page's activity record after cleaning it.
  result<unit> set_activity(std::string_view client_id, const json& record);
  /// Clears the activity and closes the connection; fine when nothing is open.
  result<unit> clear();

  /// Whether a connection is open now, and for which id (for tests and diagnostics).
  std::optional<std::string> connected_id();

 private:
  struct session {
    std::string client_id;
    ipc_connection conn;
  };

  result<std::unique_lock<std::mutex>> lock();
  result<unit> ensure_locked(const std::string& client_id);
  static void close_session(session& s);

  presence_options m_options;
  std::mutex m_mutex;
  std::optional<session> m_session;
};

}  // namespace nerith::host::discord
