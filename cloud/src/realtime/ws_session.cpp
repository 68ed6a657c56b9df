// The WebSocket side of the hub: one session per socket, each with its own strand and its own
// bounded write queue. All Beast templates of the realtime module live in this file.
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>

#include "realtime/channel_client.hpp"
#include "realtime/hub.hpp"

namespace nerith::realtime {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using request_t = http::request<http::string_body>;

namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The value of one URL query parameter, percent-decoded.
std::string query_param(std::string_view target, std::string_view name) {
  const std::size_t q = target.find('?');
  if (q == std::string_view::npos) return {};
  std::string_view query = target.substr(q + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    const std::size_t eq = part.find('=');
    if (part.substr(0, eq) == name && eq != std::string_view::npos) {
      std::string out;
      std::string_view v = part.substr(eq + 1);
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '%' && i + 2 < v.size() && is_hex(v[i + 1]) && is_hex(v[i + 2])) {
          out.push_back(static_cast<char>(std::stoi(std::string(v.substr(i + 1, 2)), nullptr, 16)));
          i += 2;
        } else if (v[i] == '+') {
          out.push_back(' ');
        } else {
          out.push_back(v[i]);
        }
      }
      return out;
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

class ws_session : public sink, public std::enable_shared_from_this<ws_session> {
 public:
  ws_session(hub& h, tcp::socket&& socket, request_t req, net::any_io_executor loop)
      : m_hub(h),
        m_loop(std::move(loop)),
        m_ws(std::move(socket)),
        m_req(std::move(req)),
        m_close_timer(m_ws.get_executor()) {}

  void start(protocol_version version, common::auth_context caller) {
    m_client =
        std::make_unique<channel_client>(m_hub, weak_from_this(), version, std::move(caller));
    websocket::stream_base::timeout t{};
    t.handshake_timeout = std::chrono::seconds(15);
    // Clients send a heartbeat every 25 s; a socket silent for a minute (pings unanswered
    // included) is dead and is closed.
    t.idle_timeout = std::chrono::seconds(60);
    t.keep_alive_pings = true;
    m_ws.set_option(t);
    m_ws.read_message_max(m_hub.limits().message_bytes);
    m_ws.async_accept(m_req, beast::bind_front_handler(&ws_session::on_accept, shared_from_this()));
  }

  void send(std::shared_ptr<const std::string> frame, bool binary) override {
    net::dispatch(m_ws.get_executor(),
                  [self = shared_from_this(), frame = std::move(frame), binary] {
                    self->enqueue(queued{{frame, nullptr, nullptr}, binary});
                  });
  }

  void send_parts(const frame_parts& parts) override {
    net::dispatch(m_ws.get_executor(), [self = shared_from_this(), parts] {
      self->enqueue(queued{parts, false});
    });
  }

  void post(std::function<void()> fn) override {
    net::post(m_ws.get_executor(), [self = shared_from_this(), fn = std::move(fn)] { fn(); });
  }

  net::any_io_executor loop() const override { return m_loop; }

 private:
  void on_accept(beast::error_code ec) {
    if (ec) return;
    m_accepted = true;
    flush();
    read();
  }

  void read() {
    m_ws.async_read(m_buffer, beast::bind_front_handler(&ws_session::on_read, shared_from_this()));
  }

  void on_read(beast::error_code ec, std::size_t) {
    if (ec) {
      if (ec == websocket::error::message_too_big) {
        close_with(websocket::close_code::too_big, "frame too large");
      }
      finish();
      return;
    }
    const auto data = m_buffer.cdata();
    std::string_view bytes(static_cast<const char*>(data.data()), data.size());
    std::optional<std::string> bad =
        m_ws.got_text() ? m_client->on_text(bytes) : m_client->on_binary(bytes);
    m_buffer.consume(m_buffer.size());
    if (bad) {
      close_with(websocket::close_code::bad_payload, "malformed message: " + *bad);
      return;
    }
    read();
  }

  // One frame waiting to be written; its parts may be shared with other sockets' queues.
  struct queued {
    frame_parts parts;
    bool binary = false;
    std::size_t size() const {
      std::size_t n = 0;
      for (const auto& p : parts) n += p ? p->size() : 0;
      return n;
    }
  };

  void enqueue(queued frame) {
    if (m_closing || m_finished) return;
    const auto& lim = m_hub.limits();
    const std::size_t size = frame.size();
    if (m_queue.size() + 1 > lim.queue_frames || m_queued_bytes + size > lim.queue_bytes) {
      // This client reads slower than its channels produce: drop it rather than let its
      // backlog grow without end. It reconnects and joins again when it can keep up.
      drop_queue();
      close_with(websocket::close_code::try_again_later, "slow consumer");
      return;
    }
    m_queued_bytes += size;
    m_queue.push_back(std::move(frame));
    flush();
  }

  void flush() {
    if (!m_accepted || m_writing || m_finished) return;
    if (m_queue.empty()) {
      if (m_closing && !m_close_sent) start_close();
      return;
    }
    m_writing = true;
    const queued& front = m_queue.front();
    m_ws.binary(front.binary);
    std::array<net::const_buffer, 3> buffers;
    for (std::size_t i = 0; i < buffers.size(); ++i) {
      if (front.parts[i]) buffers[i] = net::buffer(*front.parts[i]);
    }
    // Beast copies the buffer list; the bytes stay alive in the queue until on_write.
    m_ws.async_write(buffers, beast::bind_front_handler(&ws_session::on_write, shared_from_this()));
  }

  void on_write(beast::error_code ec, std::size_t) {
    m_writing = false;
    if (ec) {
      drop_queue();
      finish();
      return;
    }
    if (!m_queue.empty()) {
      m_queued_bytes -= m_queue.front().size();
      m_queue.pop_front();
    }
    flush();
  }

  // Forgets the queued frames. The frame being written stays: Beast reads its bytes until the
  // write completes, and the queue may hold the last reference to them.
  void drop_queue() {
    if (m_writing && !m_queue.empty()) {
      auto in_flight = std::move(m_queue.front());
      m_queue.clear();
      m_queued_bytes = in_flight.size();
      m_queue.push_back(std::move(in_flight));
    } else {
      m_queue.clear();
      m_queued_bytes = 0;
    }
  }

  // Closes after whatever is being written now; queued frames still go out first unless the
  // queue was dropped.
  void close_with(websocket::close_code code, std::string reason) {
    if (m_closing || m_finished) return;
    m_closing = true;
    if (reason.size() > 120) reason.resize(120);
    m_close_reason = websocket::close_reason(code, reason);
    // A peer that never reads would hold the close forever; cut the connection after a while.
    m_close_timer.expires_after(std::chrono::seconds(5));
    m_close_timer.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (!ec) {
        beast::error_code ignored;
        beast::get_lowest_layer(self->m_ws).socket().close(ignored);
      }
    });
    if (!m_accepted) {
      beast::error_code ignored;
      beast::get_lowest_layer(m_ws).socket().close(ignored);
      return;
    }
    flush();
  }

  void start_close() {
    m_close_sent = true;
    m_ws.async_close(m_close_reason, [self = shared_from_this()](beast::error_code) {
      self->m_close_timer.cancel();
      self->finish();
    });
  }

  void finish() {
    if (m_finished) return;
    m_finished = true;
    drop_queue();
    if (m_client) m_client->on_closed();
  }

  hub& m_hub;
  net::any_io_executor m_loop;
  websocket::stream<beast::tcp_stream> m_ws;
  request_t m_req;
  net::steady_timer m_close_timer;
  beast::flat_buffer m_buffer;
  std::unique_ptr<channel_client> m_client;
  std::deque<queued> m_queue;
  std::size_t m_queued_bytes = 0;
  bool m_accepted = false;
  bool m_writing = false;
  bool m_closing = false;
  bool m_close_sent = false;
  bool m_finished = false;
  websocket::close_reason m_close_reason;
};

// Refuses the upgrade with a plain HTTP answer.
void refuse(tcp::socket socket, http::status status, const std::string& message, unsigned version) {
  struct refusal {
    beast::tcp_stream stream;
    http::response<http::string_body> res;
  };
  auto r = std::make_shared<refusal>(refusal{beast::tcp_stream(std::move(socket)), {}});
  r->res.result(status);
  r->res.version(version);
  r->res.set(http::field::content_type, "application/json");
  r->res.set(http::field::connection, "close");
  r->res.body() = nlohmann::json{{"message", message}}.dump();
  r->res.prepare_payload();
  r->stream.expires_after(std::chrono::seconds(10));
  http::async_write(r->stream, r->res, [r](beast::error_code, std::size_t) {
    beast::error_code ignored;
    r->stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
  });
}

}  // namespace

void hub::accept(tcp::socket socket, request_t upgrade_request) {
  const std::string_view target(upgrade_request.target().data(), upgrade_request.target().size());
  std::string key = query_param(target, "apikey");
  if (key.empty()) {
    if (auto h = upgrade_request.find("apikey"); h != upgrade_request.end())
      key = std::string(h->value());
  }
  if (key.empty()) {
    if (auto h = upgrade_request.find("x-api-key"); h != upgrade_request.end()) {
      key = std::string(h->value());
    }
  }
  const unsigned version = upgrade_request.version();
  if (!websocket::is_upgrade(upgrade_request)) {
    refuse(std::move(socket), http::status::bad_request, "expected a WebSocket upgrade", version);
    return;
  }
  if (key.empty()) {
    refuse(std::move(socket), http::status::unauthorized, "apikey is required", version);
    return;
  }
  auto caller = m_auth.from_token(key);
  if (!caller) {
    refuse(std::move(socket), http::status::unauthorized, "invalid apikey", version);
    return;
  }
  const auto vsn = parse_version(query_param(target, "vsn"));
  if (!vsn) {
    refuse(std::move(socket), http::status::bad_request, "unsupported protocol version", version);
    return;
  }
  // Give the socket a strand of its own so its handlers never run at the same time, however
  // many threads run the server's io_context.
  beast::error_code ec;
  const auto protocol = socket.local_endpoint(ec).protocol();
  if (ec) return;
  // The loop itself, without the strand the socket came with, receives the batches of frames
  // for many sockets (see sink::loop).
  net::any_io_executor loop;
  const auto& given = socket.get_executor();
  if (const auto* s = given.target<net::strand<net::io_context::executor_type>>()) {
    loop = s->get_inner_executor();
  } else if (const auto* e = given.target<net::io_context::executor_type>()) {
    loop = *e;
  }
  tcp::socket own(net::make_strand(socket.get_executor()));
  const auto fd = socket.release(ec);
  if (ec) return;
  own.assign(protocol, fd, ec);
  if (ec) return;
  // Small frames (replies, heartbeats, row changes) must leave at once, not wait for Nagle.
  own.set_option(tcp::no_delay(true), ec);
  auto session = std::make_shared<ws_session>(*this, std::move(own), std::move(upgrade_request),
                                              std::move(loop));
  session->start(*vsn, std::move(caller.value()));
}

}  // namespace nerith::realtime
