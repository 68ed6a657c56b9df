/*
 * Turns one socket's frames into calls on the hub and sends the answers out through the sink. Text
 * frames are decoded and dispatched by topic and event, while binary frames are broadcasts and
 * skip that dispatch. A join finishes at once or, when it needs the database, waits in
 * m_pending_joins while a hub worker runs the checks and posts the result back. Neither map has a
 * lock, so the worker part must not touch them. A malformed frame comes back to the caller as a
 * reason; a refused request gets an error reply and the socket stays open.
 */
#include "realtime/channel_client.hpp"

#include <set>

namespace nerith::realtime {

using nlohmann::json;

namespace {

constexpr std::string_view k_topic_prefix = "realtime:";

// A ref that is null or not a string becomes empty text, which ref_json turns back into null.
std::string ref_text(const json& j) {
  return j.is_string() ? j.get<std::string>() : std::string();
}

json ref_json(const std::string& s) {
  return s.empty() ? json() : json(s);
}

// The topic must be at least as long as the prefix, or substr throws. join lets in only topics
// that carry the prefix and a name, so "realtime:room" gives "room".
std::string name_of(const std::string& topic) {
  return topic.substr(k_topic_prefix.size());
}

// The refusals a private channel's policies lead to, in the words clients already know from
// a refused join.
json cannot_broadcast(const std::string& topic) {
  return {{"reason", "Unauthorized: You do not have permissions to write to this Channel topic: " +
                         name_of(topic)}};
}

json cannot_track(const std::string& topic) {
  return {{"reason",
           "Unauthorized: You do not have permissions to track your presence on this Channel "
           "topic: " +
               name_of(topic)}};
}

// Parses the postgres_changes list of a join; the error text goes into the join's error reply.
common::result<std::vector<binding>, std::string> parse_bindings(hub& h, const json& list) {
  // A missing or null list means no bindings and is not an error. The first bad entry fails the
  // whole list, so a join never goes ahead with part of what it asked for.
  std::vector<binding> out;
  if (list.is_null()) return out;
  if (!list.is_array()) return common::fail(std::string("postgres_changes must be a list"));
  for (const json& item : list) {
    if (!item.is_object())
      return common::fail(std::string("each postgres_changes entry must be an object"));
    binding b;
    // The echo keeps the entry as the client wrote it, including the case of its event name; only
    // the id is added further down.
    b.echo = item;
    // A missing event means "*", but an explicit null is kept as null and refused below. A missing
    // schema is refused too, while table and filter may be missing or null.
    const json ev = item.value("event", json("*"));
    const json schema = item.value("schema", json());
    const json table = item.value("table", json());
    const json filter = item.value("filter", json());
    if (!ev.is_string() || !schema.is_string() || !(table.is_null() || table.is_string()) ||
        !(filter.is_null() || filter.is_string())) {
      return common::fail(std::string("event, schema, table and filter must be text"));
    }
    b.event = ev.get<std::string>();
    // Event names are matched without regard to case: "insert" becomes "INSERT" before the check.
    // The cast to unsigned char is needed because toupper is undefined for negative char values.
    for (auto& ch : b.event) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (b.event != "*" && b.event != "INSERT" && b.event != "UPDATE" && b.event != "DELETE") {
      return common::fail("unknown event " + ev.get<std::string>());
    }
    b.schema = schema.get<std::string>();
    // An empty table name stands for no particular table; join shows it as "*" when it reports the
    // result of the watch.
    b.table = table.is_string() ? table.get<std::string>() : "";
    if (b.schema.empty()) return common::fail(std::string("schema is required"));
    if (filter.is_string()) {
      auto f = parse_filter(filter.get<std::string>());
      if (!f) return common::fail("Error parsing `filter` params: " + f.error());
      b.filter = std::move(f.value());
    }
    // The id goes both into the binding and into the echoed entry, so the client learns from the
    // join reply which number belongs to which of its bindings.
    b.id = static_cast<std::int64_t>(h.next_id());
    b.echo["id"] = b.id;
    out.push_back(std::move(b));
  }
  return out;
}

}  // namespace

channel_client::channel_client(hub& h, std::weak_ptr<sink> out, protocol_version version,
                               common::auth_context socket_caller)
    : m_hub(h),
      m_out(std::move(out)),
      m_version(version),
      m_socket_caller(std::move(socket_caller)) {}

// Only a frame that cannot be decoded returns a reason. Whatever handle refuses is answered with a
// reply and still returns nullopt.
std::optional<std::string> channel_client::on_text(std::string_view text) {
  auto m = decode_text(m_version, text);
  if (!m) return m.error();
  handle(m.value());
  return std::nullopt;
}

std::optional<std::string> channel_client::on_binary(std::string_view bytes) {
  auto b = decode_binary(bytes);
  if (!b) return b.error();
  // This message is never dispatched; it carries the topic and refs that reply needs to address
  // its answer.
  message m;
  m.join_ref = ref_json(b->join_ref);
  m.ref = ref_json(b->ref);
  m.topic = b->topic;
  m.event = "broadcast";
  auto it = m_channels.find(b->topic);
  if (it == m_channels.end()) {
    reply(m, "error", {{"reason", "unmatched topic"}});
    return std::nullopt;
  }
  // The payload is moved into the hub undecoded, so b->payload must not be used after this call.
  // As with text broadcasts, a refusal is answered even when the channel asked for no ack.
  if (!m_hub.broadcast(*it->second, {b->event, b->encoding, std::move(b->payload)})) {
    reply(m, "error", cannot_broadcast(m.topic));
  } else if (it->second->broadcast_ack) {
    reply(m, "ok", json::object());
  }
  return std::nullopt;
}

void channel_client::on_closed() {
  // Set first, so that a join result posted by a worker later on returns early and does not add a
  // channel to a closed client.
  m_closed = true;
  for (auto& [topic, s] : m_channels) m_hub.remove(s);
  m_channels.clear();
  m_pending_joins.clear();
}

void channel_client::reply(const message& to, const std::string& status, json response) {
  // The sink is held weakly: once the socket is gone the answer is dropped silently.
  auto out = m_out.lock();
  if (!out) return;
  message r{to.join_ref, to.ref, to.topic, "phx_reply",
            json{{"status", status}, {"response", std::move(response)}}};
  out->send(std::make_shared<const std::string>(encode_text(m_version, r)), false);
}

void channel_client::push(const std::string& topic, const std::string& event, json payload,
                          const json& join_ref) {
  auto out = m_out.lock();
  if (!out) return;
  // The ref is null because a push answers no request. The join_ref tells the client which join of
  // the topic the message belongs to.
  message r{join_ref, json(), topic, event, std::move(payload)};
  out->send(std::make_shared<const std::string>(encode_text(m_version, r)), false);
}

void channel_client::handle(const message& m) {
  // The "phoenix" topic belongs to the connection and is never joined, so it is handled before the
  // channel lookup. Events on it other than a heartbeat get no reply.
  if (m.topic == "phoenix") {
    if (m.event == "heartbeat") reply(m, "ok", json::object());
    return;
  }
  if (m.event == "phx_join") {
    join(m);
    return;
  }
  auto it = m_channels.find(m.topic);
  if (it == m_channels.end()) {
    // Leaving while the join is still being checked removes the pending entry. The worker's result
    // then finds nothing to complete and is dropped, so the channel does not open after the client
    // left.
    if (m.event == "phx_leave" && m_pending_joins.erase(m.topic) > 0) {
      reply(m, "ok", json::object());
      return;
    }
    reply(m, "error", {{"reason", "unmatched topic"}});
    return;
  }
  // A copy, not a reference into the map: leave erases the map entry, and the subscription has to
  // outlive that for the code that still reads it.
  const auto s = it->second;
  if (m.event == "phx_leave") {
    leave(m.topic);
    reply(m, "ok", json::object());
    return;
  }
  if (m.event == "access_token") {
    refresh_token(m, s);
    return;
  }
  if (m.event == "broadcast") {
    const json& p = m.payload;
    const json ev = p.value("event", json());
    if (!ev.is_string()) {
      reply(m, "error", {{"reason", "broadcast needs an event name"}});
      return;
    }
    // A refusal is answered even without an ack: a client that waits for nothing drops it,
    // and one that reads replies learns why nobody heard it.
    if (!m_hub.broadcast(*s, {ev.get<std::string>(), payload_encoding::json,
                              p.value("payload", json::object()).dump()})) {
      reply(m, "error", cannot_broadcast(m.topic));
    } else if (s->broadcast_ack) {
      reply(m, "ok", json::object());
    }
    return;
  }
  if (m.event == "presence") {
    const std::string what = m.payload.value("event", "");
    if (what == "track") {
      const json record = m.payload.value("payload", json::object());
      if (!record.is_object()) {
        reply(m, "error", {{"reason", "presence payload must be an object"}});
        return;
      }
      // The hub sends the presence diff from inside this call, so a member that may read presence
      // sees its own diff before the "ok" reply.
      if (!m_hub.track(*s, record)) {
        reply(m, "error", cannot_track(m.topic));
        return;
      }
      reply(m, "ok", json::object());
    } else if (what == "untrack") {
      m_hub.untrack(*s);
      reply(m, "ok", json::object());
    } else {
      reply(m, "error", {{"reason", "unknown presence event"}});
    }
    return;
  }
  reply(m, "error", {{"reason", "unknown event " + m.event}});
}

void channel_client::join(const message& m) {
  if (!m.topic.starts_with(k_topic_prefix) || m.topic.size() == k_topic_prefix.size()) {
    reply(m, "error", {{"reason", "unmatched topic"}});
    return;
  }
  // A second join of the same topic replaces the first, as the client expects after a rejoin.
  if (m_channels.contains(m.topic)) leave(m.topic);
  // Joins still being checked count too, so a burst of them cannot pass the limit. The old channel
  // was left just above, so a rejoin at the limit works: with a limit of 2 and two open channels,
  // one remains and 1 + 0 is below 2.
  if (m_channels.size() + m_pending_joins.size() >= m_hub.limits().channels_per_socket) {
    reply(m, "error", {{"reason", "TooManyChannels: Too many channels"}});
    return;
  }

  const json config = m.payload.value("config", json::object());
  if (!config.is_object()) {
    reply(m, "error", {{"reason", "InvalidJoinPayload: config must be an object"}});
    return;
  }
  auto s = std::make_shared<subscription>();
  s->id = m_hub.next_id();
  s->topic = m.topic;
  s->join_ref = ref_text(m.join_ref);
  s->version = m_version;
  s->out = m_out;

  // The socket's own caller applies unless the join brings a token. A token that fails to verify
  // refuses the join; there is no fallback to the socket's caller.
  common::auth_context caller = m_socket_caller;
  if (auto tok = m.payload.find("access_token"); tok != m.payload.end() && tok->is_string()) {
    auto who = m_hub.auth().from_token(tok->get<std::string>());
    if (!who) {
      reply(m, "error", {{"reason", "InvalidJWTToken: " + who.error()}});
      return;
    }
    caller = who.value();
  }
  s->set_caller(caller);

  const json broadcast = config.value("broadcast", json::object());
  if (broadcast.is_object()) {
    s->broadcast_self = broadcast.value("self", false);
    s->broadcast_ack = broadcast.value("ack", false);
  }
  const json presence = config.value("presence", json::object());
  if (presence.is_object()) {
    s->presence_enabled = presence.value("enabled", false);
    const json key = presence.value("key", json(""));
    // A key that is not a string is used as its JSON text, so the number 7 becomes "7".
    s->presence_key = key.is_string() ? key.get<std::string>() : key.dump();
  }
  // Without a key of its own the member gets one from a new id, such as "k12", so that members who
  // named none do not share a presence entry.
  if (s->presence_key.empty()) s->presence_key = "k" + std::to_string(m_hub.next_id());

  auto bindings = parse_bindings(m_hub, config.value("postgres_changes", json()));
  if (!bindings) {
    reply(m, "error", {{"reason", "InvalidPostgresChanges: " + bindings.error()}});
    return;
  }
  s->bindings = std::move(bindings.value());
  const json private_flag = config.value("private", json(false));
  const bool is_private = private_flag.is_boolean() && private_flag.get<bool>();
  s->is_private = is_private;
  // The key depends on the private flag as well as on the topic, which keeps a private channel
  // apart from the public one with the same topic.
  s->channel = channel_key(m.topic, is_private);

  std::vector<std::pair<std::string, std::string>> tables;
  {
    // Several bindings may name the same table, for example one for INSERT and one for DELETE. The
    // set makes sure it is watched once, and the vector keeps the order of the join.
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto& b : s->bindings) {
      if (seen.emplace(b.schema, b.table).second) tables.emplace_back(b.schema, b.table);
    }
  }
  if (!is_private && tables.empty()) {
    complete_join(m, std::move(s), {});
    return;
  }
  // The checks need the database: run them on the hub's workers and finish in our sequence.
  auto out = m_out.lock();
  if (!out) return;
  // The join_ref marks which join is pending. A later join of the topic that also waits overwrites
  // it, and the older result no longer matches when it arrives.
  m_pending_joins[m.topic] = s->join_ref;
  std::weak_ptr<sink> weak_out = m_out;
  m_hub.run_db([this, weak_out, m, s, is_private, tables]() mutable {
    auto o = weak_out.lock();
    if (!o) return;  // socket gone; `this` died with it
    // The rights go onto the channel here, before the hub or any other thread sees it.
    if (is_private)
      s->rights = m_hub.private_rights(name_of(m.topic), s->caller(), s->presence_key);
    const bool allowed = s->rights.may_join();
    std::vector<std::pair<std::string, std::string>> results;
    if (allowed) {
      for (const auto& [schema, table] : tables) {
        results.emplace_back(schema + "." + (table.empty() ? "*" : table),
                             m_hub.watch(schema, table));
      }
    }
    // Back into the socket's sequence, the only place where the channel maps may be read or
    // changed.
    o->post([this, m, s, allowed, results = std::move(results)]() mutable {
      if (m_closed) return;
      auto p = m_pending_joins.find(m.topic);
      if (p == m_pending_joins.end() || p->second != s->join_ref) return;  // left or rejoined
      m_pending_joins.erase(p);
      if (!allowed) {
        reply(m, "error",
              {{"reason",
                "Unauthorized: You do not have permissions to read from this Channel topic: " +
                    name_of(m.topic)}});
        return;
      }
      complete_join(m, std::move(s), std::move(results));
    });
  });
}

void channel_client::complete_join(const message& m, std::shared_ptr<subscription> s,
                                   std::vector<std::pair<std::string, std::string>> tables) {
  // The channel is registered before the reply goes out, so a client that acts on the "ok" finds
  // it open.
  m_channels[m.topic] = s;
  m_hub.add(s);
  json echoed = json::array();
  for (const auto& b : s->bindings) echoed.push_back(b.echo);
  reply(m, "ok", {{"postgres_changes", echoed}});
  const std::string name = m.topic.substr(k_topic_prefix.size());
  if (!s->bindings.empty()) {
    std::string failed;
    for (const auto& [table, status] : tables) {
      // One table that cannot be watched turns the whole system message into an error, which lists
      // each failure as "public.t (status)". The channel stays joined all the same.
      if (status != "ok") failed += (failed.empty() ? "" : ", ") + table + " (" + status + ")";
    }
    if (failed.empty()) {
      push(m.topic, "system",
           {{"extension", "postgres_changes"},
            {"status", "ok"},
            {"message", "Subscribed to PostgreSQL"},
            {"channel", name}},
           m.join_ref);
    } else {
      push(m.topic, "system",
           {{"extension", "postgres_changes"},
            {"status", "error"},
            {"message",
             "Unable to subscribe to changes with given parameters. Please check "
             "Realtime is enabled for the given connect parameters: " +
                 failed},
            {"channel", name}},
           m.join_ref);
    }
  }
  if (s->presence_enabled && s->rights.read_presence)
    push(m.topic, "presence_state", m_hub.presence_state(s->channel), m.join_ref);
}

void channel_client::refresh_token(const message& m, const std::shared_ptr<subscription>& s) {
  const json tok = m.payload.value("access_token", json());
  if (!tok.is_string() || tok.get<std::string>().empty()) {
    reply(m, "error", {{"reason", "access_token must be text"}});
    return;
  }
  auto who = m_hub.auth().from_token(tok.get<std::string>());
  if (!who) {
    // A token that no longer verifies ends the channel: its claims can no longer be trusted.
    push(m.topic, "system",
         {{"extension", "system"},
          {"status", "error"},
          {"message", "Received an invalid access token from client: " + who.error()},
          {"channel", m.topic.substr(k_topic_prefix.size())}},
         ref_json(s->join_ref));
    const json join_ref = ref_json(s->join_ref);
    leave(m.topic);
    push(m.topic, "phx_close", json::object(), join_ref);
    return;
  }
  // A channel without a user may gain one: "" to "u1" is accepted. Going from "u1" to "u2", or
  // back to no user, closes the channel.
  const auto before = s->caller();
  if (who->user_id != before.user_id && !before.user_id.empty()) {
    // Another user's token on an open channel is not a refresh; treat it as a fresh start.
    const json join_ref = ref_json(s->join_ref);
    leave(m.topic);
    push(m.topic, "phx_close", json::object(), join_ref);
    return;
  }
  s->set_caller(who.value());
  reply(m, "ok", json::object());
}

void channel_client::leave(const std::string& topic) {
  auto it = m_channels.find(topic);
  if (it == m_channels.end()) return;
  // Keeps the subscription alive past the erase, which drops the map's own reference. An unknown
  // topic is simply ignored.
  auto s = it->second;
  m_channels.erase(it);
  m_hub.remove(s);
}

}  // namespace nerith::realtime
