#include "server/http_server.hpp"

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <iostream>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#ifdef NERITH_HAVE_REALTIME
#include "realtime/hub.hpp"
#endif

namespace nerith::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto k_idle_timeout = std::chrono::seconds(120);
constexpr auto k_body_timeout = std::chrono::seconds(600);

/// One HTTP connection, served entirely on one event loop: its reads, its writes and the
/// database work of its /rest/v1 requests. Modules that block run on the worker threads.
class session : public std::enable_shared_from_this<session> {
 public:
  session(tcp::socket socket, const router& r, realtime::hub* hub, asio::io_context& loop,
          asio::io_context& workers)
      : m_stream(std::move(socket)), m_router(r), m_hub(hub), m_loop(loop), m_workers(workers) {
    beast::error_code ec;
    const auto remote = m_stream.socket().remote_endpoint(ec);
    m_client = ec ? std::string() : remote.address().to_string();
  }

  void start() { read_header(); }

 private:
  void read_header() {
    m_parser.emplace();
    m_parser->header_limit(64 * 1024);
    // The parser compares Content-Length with its limit as soon as the header is complete,
    // before we know the route; the route's own limit is applied in on_header.
    m_parser->body_limit(std::numeric_limits<std::uint64_t>::max());
    m_stream.expires_after(k_idle_timeout);
    http::async_read_header(
        m_stream, m_buffer, *m_parser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  void on_header(beast::error_code ec) {
    if (ec) return fail_request(ec);
    auto& head = m_parser->get();
    const std::string target(head.target());
    if (beast::websocket::is_upgrade(head) && target.rfind("/realtime/v1/", 0) == 0) {
      return upgrade();
    }
    const std::size_t limit = m_router.body_limit(target);
    m_parser->body_limit(limit);
    if (const auto length = m_parser->content_length(); length && *length > limit) {
      return reply(m_router.too_large(to_request(false)), false);
    }
    if (beast::iequals(head[http::field::expect], "100-continue")) {
      // Clients that ask first (curl with large uploads) wait for this before sending.
      auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      http::async_write(m_stream, *cont,
                        [self = shared_from_this(), cont](beast::error_code e, std::size_t) {
                          if (e) return self->close();
                          self->read_body();
                        });
      return;
    }
    read_body();
  }

  // The realtime hub takes the socket over; this session ends here.
  void upgrade() {
#ifdef NERITH_HAVE_REALTIME
    if (m_hub != nullptr) {
      m_stream.expires_never();
      // The hub's sockets live on the worker threads: joining a channel checks access in
      // the database, which must not hold up an event loop.
      tcp::socket on_loop = m_stream.release_socket();
      beast::error_code ec;
      const auto protocol = on_loop.local_endpoint(ec).protocol();
      if (ec) return;
      tcp::socket moved(m_workers, protocol, on_loop.release(ec));
      if (ec) return;
      m_hub->accept(std::move(moved), m_parser->release());
      return;
    }
#endif
    reply(style_error(error_style::plain, 404, "not_found", "Realtime is not available"), false);
  }

  void read_body() {
    m_stream.expires_after(k_body_timeout);
    http::async_read(
        m_stream, m_buffer, *m_parser,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
  }

  void fail_request(beast::error_code ec) {
    if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == beast::error::timeout ||
        ec == asio::error::operation_aborted || ec == asio::error::connection_reset) {
      return close();
    }
    if (ec == http::error::body_limit) return reply(m_router.too_large(to_request(false)), false);
    // Anything else is a request we could not parse: say so and drop the connection, since
    // where the next request starts is unknown.
    common::http_response bad = style_error(error_style::plain, 400, "bad_request",
                                            "Malformed HTTP request: " + ec.message());
    reply(std::move(bad), false);
  }

  void on_body(beast::error_code ec) {
    if (ec) return fail_request(ec);
    const bool keep = m_parser->get().keep_alive();
    common::http_request req = to_request(true);
    if (!m_router.blocks(req)) {
      m_router.handle(std::move(req), m_loop,
                      [self = shared_from_this(), keep](common::http_response res) {
                        self->reply(std::move(res), keep);
                      });
      return;
    }
    asio::post(m_workers, [self = shared_from_this(), keep, req = std::move(req)]() mutable {
      common::http_response res = self->m_router.handle(std::move(req));
      asio::post(self->m_loop, [self, keep, res = std::move(res)]() mutable {
        self->reply(std::move(res), keep);
      });
    });
  }

  common::http_request to_request(bool with_body) {
    auto& head = m_parser->get();
    common::http_request req;
    req.method = std::string(head.method_string());
    const std::string target(head.target());
    const auto q = target.find('?');
    req.path = target.substr(0, q);
    req.query = q == std::string::npos ? std::string() : target.substr(q + 1);
    for (const auto& field : head) {
      std::string name(field.name_string());
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      // Repeated headers are joined the way HTTP defines it, so Prefer parts are all kept.
      auto [it, inserted] = req.headers.try_emplace(name, std::string(field.value()));
      if (!inserted) it->second += ", " + std::string(field.value());
    }
    if (with_body) req.body = std::move(head.body());
    req.client_address = m_client;
    m_is_head = head.method() == http::verb::head;
    return req;
  }

  void reply(common::http_response res, bool keep_alive) {
    auto out = std::make_shared<http::response<http::string_body>>();
    out->version(11);
    out->result(static_cast<unsigned>(res.status));
    for (auto& [name, value] : res.headers) out->insert(name, value);
    out->keep_alive(keep_alive);
    const bool no_body =
        res.status == 204 || res.status == 304 || (res.status >= 100 && res.status < 200);
    if (!no_body) {
      const auto size = res.body.size();
      if (!m_is_head) out->body() = std::move(res.body);
      out->content_length(size);
    }
    m_stream.expires_after(k_idle_timeout);
    http::async_write(
        m_stream, *out,
        [self = shared_from_this(), out, keep_alive](beast::error_code ec, std::size_t) {
          if (ec || !keep_alive) return self->close();
          self->read_header();
        });
  }

  void close() {
    beast::error_code ec;
    m_stream.socket().shutdown(tcp::socket::shutdown_send, ec);
  }

  beast::tcp_stream m_stream;
  beast::flat_buffer m_buffer;
  std::optional<http::request_parser<http::string_body>> m_parser;
  const router& m_router;
  realtime::hub* m_hub;
  asio::io_context& m_loop;
  asio::io_context& m_workers;
  std::string m_client;
  bool m_is_head = false;
};

}  // namespace

struct http_server::impl {
  // The worker threads: modules that block (auth, storage), the realtime hub, the listener.
  asio::io_context io;
  // The event loops, one thread each. A connection stays on the loop it was given.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::size_t next_loop = 0;
  tcp::acceptor acceptor{io};
  asio::signal_set signals{io, SIGINT, SIGTERM};
  const router* routes = nullptr;
  realtime::hub* hub = nullptr;

  void accept() {
    asio::io_context& loop = *loops[next_loop];
    next_loop = (next_loop + 1) % loops.size();
    acceptor.async_accept(loop, [this, &loop](beast::error_code ec, tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        // Answers are written whole; waiting to coalesce them only adds latency.
        beast::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        asio::post(loop, [this, &loop, socket = std::move(socket)]() mutable {
          std::make_shared<session>(std::move(socket), *routes, hub, loop, io)->start();
        });
      }
      accept();
    });
  }
};

http_server::http_server(std::uint16_t port) : m_impl(std::make_unique<impl>()) {
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  m_impl->acceptor.open(endpoint.protocol());
  m_impl->acceptor.set_option(asio::socket_base::reuse_address(true));
  m_impl->acceptor.bind(endpoint);
  m_impl->acceptor.listen(asio::socket_base::max_listen_connections);
}

http_server::~http_server() = default;

void http_server::set_realtime(realtime::hub* hub) {
  m_impl->hub = hub;
}

std::uint16_t http_server::port() const {
  return m_impl->acceptor.local_endpoint().port();
}

void http_server::run(const router& r, int threads, int loops) {
  m_impl->routes = &r;
  if (loops <= 0) loops = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1U, 4U));
  for (int i = 0; i < loops; ++i) m_impl->loops.push_back(std::make_unique<asio::io_context>(1));
  m_impl->signals.async_wait([this](beast::error_code, int) { stop(); });
  m_impl->accept();
  std::vector<std::thread> running;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> keep_alive;
  for (auto& loop : m_impl->loops) {
    keep_alive.push_back(asio::make_work_guard(*loop));
    running.emplace_back([&loop] { loop->run(); });
  }
  for (int i = 1; i < threads; ++i) running.emplace_back([this] { m_impl->io.run(); });
  m_impl->io.run();
  for (auto& loop : m_impl->loops) loop->stop();
  for (auto& t : running) t.join();
}

void http_server::stop() {
  m_impl->io.stop();
  for (auto& loop : m_impl->loops) loop->stop();
}

}  // namespace nerith::server
