#pragma once
// The HTTP/1.1 listener on 127.0.0.1. All Boost.Beast code of the server lives behind this
// header, in one translation unit, so the rest of the cloud compiles quickly.
#include <cstdint>
#include <functional>
#include <memory>

#include "server/router.hpp"

namespace nerith::realtime {
class hub;
}

namespace nerith::server {

class http_server {
 public:
  /// Binds and listens on 127.0.0.1:port (0 = any free port); throws if the port is taken.
  explicit http_server(std::uint16_t port);
  ~http_server();
  std::uint16_t port() const;
  /// WebSocket upgrades below /realtime/v1/ go to this hub (it must outlive the server);
  /// without one they are answered 404.
  void set_realtime(realtime::hub* hub);
  /// Serves until SIGINT/SIGTERM or stop(). `loops` event loops (0: one per core, up to 4)
  /// serve the connections and the modules that never block; `threads` worker threads run
  /// the ones that may block on the database, and the realtime hub.
  void run(const router& r, int threads, int loops = 0);
  void stop();

 private:
  struct impl;
  std::unique_ptr<impl> m_impl;
};

}  // namespace nerith::server
