#pragma once
// The channel protocol of one socket: joins, leaves, heartbeats, token refreshes, broadcasts
// and presence. It knows nothing of sockets: frames come in as text or bytes, and go out
// through the socket's sink. Every method runs in the socket's own sequence.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "realtime/hub.hpp"

namespace nerith::realtime {

class channel_client {
 public:
  /// `socket_caller` is who the socket's apikey says; a join may bring a user's token.
  channel_client(hub& h, std::weak_ptr<sink> out, protocol_version version,
                 common::auth_context socket_caller);

  /// Handles one frame. Returns a reason when the frame is malformed and the socket must close.
  std::optional<std::string> on_text(std::string_view text);
  std::optional<std::string> on_binary(std::string_view bytes);
  /// The socket is gone: leave every channel (announcing presence leaves).
  void on_closed();

 private:
  void handle(const message& m);
  void join(const message& m);
  void complete_join(const message& m, std::shared_ptr<subscription> s,
                     std::vector<std::pair<std::string, std::string>> tables);
  void refresh_token(const message& m, const std::shared_ptr<subscription>& s);
  void leave(const std::string& topic);

  void reply(const message& to, const std::string& status, nlohmann::json response);
  void push(const std::string& topic, const std::string& event, nlohmann::json payload,
            const nlohmann::json& join_ref);

  hub& m_hub;
  std::weak_ptr<sink> m_out;
  protocol_version m_version;
  common::auth_context m_socket_caller;
  bool m_closed = false;
  std::map<std::string, std::shared_ptr<subscription>> m_channels;  // by topic
  std::map<std::string, std::string> m_pending_joins;               // topic -> join_ref
};

}  // namespace nerith::realtime
