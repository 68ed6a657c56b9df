#include "presence.hpp"

#include <unistd.h>

#include <system_error>

namespace nerith::host::discord {
namespace {

/// What a handshake answer says when the client turned us down: a close frame, or an ERROR
/// event (an unknown application id, for one). Nothing when it is a welcome.
std::optional<std::string> handshake_refusal(const reply_frame& f, const json& body) {
  auto message = [&](const json& where) -> std::string {
    if (where.is_object()) {
      if (auto m = where.find("message"); m != where.end() && m->is_string()) {
        return m->get<std::string>();
      }
    }
    return "no reason given";
  };
  if (f.opcode == static_cast<std::uint32_t>(opcode::close)) {
    return "the Discord client refused the connection: " + message(body);
  }
  if (body.is_object()) {
    if (auto evt = body.find("evt"); evt != body.end() && *evt == "ERROR") {
      const auto data = body.find("data");
      return "the Discord client refused the connection: " +
             message(data != body.end() ? *data : json());
    }
  }
  return std::nullopt;
}

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80             ? 1
                      : (b & 0xE0) == 0xC0 ? 2
                      : (b & 0xF0) == 0xE0 ? 3
                      : (b & 0xF8) == 0xF0 ? 4
                                           : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    static constexpr char32_t k_min[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < k_min[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return false;
    i += len;
  }
  return true;
}

/// Opens the socket and shakes hands under `client_id`.
result<ipc_connection> open_session(const std::string& client_id, const presence_options& o) {
  auto path = find_socket(o.env);
  if (!path) return fail(path.error());
  auto conn = ipc_connection::open(*path, o.io_timeout);
  if (!conn) return fail(conn.error());
  if (auto sent = conn->send(opcode::handshake, handshake_payload(client_id)); !sent) {
    return fail(sent.error());
  }
  auto reply = conn->read_frame();
  if (!reply) return fail(reply.error());
  if (!valid_utf8(reply->payload))
    return fail(std::string("failed to recieve valid UTF-8 response"));
  const json body = json::parse(reply->payload, nullptr, false);
  if (body.is_discarded()) return fail(std::string("failed to parse response json"));
  if (auto refused = handshake_refusal(*reply, body)) return fail(*refused);
  return std::move(*conn);
}

result<unit> send_activity(ipc_connection& conn, const std::optional<activity>& a) {
  auto nonce = new_nonce();
  if (!nonce) return fail(nonce.error());
  return conn.send(opcode::frame, set_activity_payload(a, ::getpid(), *nonce));
}

}  // namespace

presence_client::presence_client(presence_options options) : m_options(std::move(options)) {}

result<std::unique_lock<std::mutex>> presence_client::lock() {
  // A std::mutex is not left poisoned by a holder that threw (the guard releases it), so the
  // only way to fail here is the system refusing the lock itself; that is reported for this
  // call alone and the next one tries afresh.
  try {
    return std::unique_lock<std::mutex>(m_mutex);
  } catch (const std::system_error&) {
    return fail(std::string("discord_presence_lock"));
  }
}

void presence_client::close_session(session& s) {
  // Best effort: the client may already be gone, and closing the socket clears the activity
  // on its side anyway.
  (void)send_activity(s.conn, std::nullopt);
  (void)s.conn.send(opcode::close, "{}");
}

result<unit> presence_client::ensure_locked(const std::string& client_id) {
  if (client_id.empty()) return fail(std::string("missing_discord_client_id"));
  if (m_session && m_session->client_id == client_id) return unit{};
  if (m_session) {
    close_session(*m_session);
    m_session.reset();
  }
  auto conn = open_session(client_id, m_options);
  if (!conn) return fail(conn.error());
  m_session.emplace(session{client_id, std::move(*conn)});
  return unit{};
}

result<unit> presence_client::connect(std::string_view client_id) {
  auto guard = lock();
  if (!guard) return fail(guard.error());
  return ensure_locked(trim_text(client_id));
}

result<unit> presence_client::set_activity(std::string_view client_id, const json& record) {
  // Read the record before touching the socket, so a faulty caller changes nothing.
  auto cleaned = read_activity(record);
  if (!cleaned) return fail(cleaned.error());
  const std::string id = trim_text(client_id);
  auto guard = lock();
  if (!guard) return fail(guard.error());

  // An open connection may have died since (the Discord client restarted). Such a session is
  // dropped and opened again once within this call, so the activity comes back by itself.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool reused = m_session && m_session->client_id == id;
    if (auto ok = ensure_locked(id); !ok) return fail(ok.error());
    if (!m_session) return fail(std::string("discord_presence_not_connected"));
    // The client answers each command; we never wait for those answers, so they are read
    // off here before they can fill the socket's buffer. Finding the socket closed means
    // the client went away.
    const bool alive = m_session->conn.drain();
    result<unit> sent =
        alive ? send_activity(m_session->conn, *cleaned)
              : result<unit>(fail(std::string("the Discord client closed the connection")));
    if (sent) return unit{};
    m_session.reset();
    if (!reused) return fail(sent.error());
  }
  return fail(std::string("discord_presence_not_connected"));
}

result<unit> presence_client::clear() {
  auto guard = lock();
  if (!guard) return fail(guard.error());
  std::optional<session> s = std::move(m_session);
  m_session.reset();
  if (s) close_session(*s);
  return unit{};
}

std::optional<std::string> presence_client::connected_id() {
  std::lock_guard guard(m_mutex);
  if (!m_session) return std::nullopt;
  return m_session->client_id;
}

}  // namespace nerith::host::discord
