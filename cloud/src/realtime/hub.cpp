#include "realtime/hub.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cstdio>
#include <ctime>
#include <future>
#include <map>
#include <set>
#include <thread>

#include "realtime/change_feed.hpp"

namespace nerith::realtime {

using nlohmann::json;

namespace {

constexpr const char* k_watch_sql = "select realtime.nerith_watch($1, $2)";
constexpr const char* k_rights_sql = "select realtime.nerith_channel_rights($1, $2, $3, $4)";
constexpr const char* k_visible_rows_sql =
    "select realtime.nerith_visible_rows($1, $2, $3::boolean, $4::jsonb, "
    "array(select v from jsonb_array_elements_text($5::jsonb) with ordinality e(v, n) order by n), "
    "array(select v from jsonb_array_elements_text($6::jsonb) with ordinality e(v, n) order by n))";
constexpr const char* k_columns_sql =
    "select coalesce(jsonb_agg(jsonb_build_object('name', a.attname, 'type', t.typname) "
    "order by a.attnum), '[]')::text from pg_attribute a join pg_type t on t.oid = a.atttypid "
    "where a.attrelid = format('%I.%I', $1::text, $2::text)::regclass and a.attnum > 0 "
    "and not a.attisdropped";

// Lanes per event loop that carry frames to sockets (see hub::hand_over); a few let the loop's
// threads work on one row change at once.
constexpr std::size_t k_lanes_per_loop = 4;

// Below this many callers per part, splitting a visibility check over connections costs more
// in hand-offs than it saves.
constexpr std::size_t k_callers_per_part = 128;

// Each open socket is a file descriptor, and many systems start processes with a soft limit of
// 1024: raise it to the hard limit so a thousand idle clients do not starve everyone else.
void raise_descriptor_limit() {
  rlimit lim{};
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < lim.rlim_max) {
    lim.rlim_cur = lim.rlim_max;
    (void)setrlimit(RLIMIT_NOFILE, &lim);
  }
}

bool known_role(const std::string& r) {
  return r == "anon" || r == "authenticated" || r == "service_role";
}

// Policies read the subject and role, not when the token was minted; leaving the timestamps
// out lets every socket of one writer share one check.
std::string claims_key(const common::auth_context& c) {
  json j = json::parse(c.claims_json.empty() ? "{}" : c.claims_json, nullptr, false);
  if (!j.is_object()) j = json::object();
  j.erase("exp");
  j.erase("iat");
  if (!j.contains("role")) j["role"] = c.role;
  return j.dump();
}

// When the caller's token runs out, 0 for never. A channel whose token has run out sees
// nothing until the client sends a fresh one (clients refresh tokens before they expire and
// pass them on to every open channel).
double expiry_of(const common::auth_context& c) {
  const json j = json::parse(c.claims_json.empty() ? "{}" : c.claims_json, nullptr, false);
  if (!j.is_object() || !j.contains("exp") || !j["exp"].is_number()) return 0;
  return j["exp"].get<double>();
}

std::string v1_frame(const std::string& topic, const std::string& event,
                     const std::string& payload) {
  return "{\"topic\":" + json(topic).dump() + ",\"event\":" + json(event).dump() +
         ",\"payload\":" + payload + ",\"ref\":null,\"join_ref\":null}";
}

std::string v2_frame(const std::string& topic, const std::string& event,
                     const std::string& payload) {
  return "[null,null," + json(topic).dump() + "," + json(event).dump() + "," + payload + "]";
}

void send_to(const std::shared_ptr<subscription>& s, const std::shared_ptr<const std::string>& v1,
             const std::shared_ptr<const std::string>& v2, bool v2_binary) {
  auto out = s->out.lock();
  if (!out) return;
  if (s->version == protocol_version::v2) {
    if (v2) out->send(v2, v2_binary);
  } else if (v1) {
    out->send(v1, false);
  }
}

}  // namespace

std::string channel_key(const std::string& topic, bool is_private) {
  // Every topic starts with "realtime:", so no public topic can look like a private key.
  return is_private ? "private:" + topic : topic;
}

bool binding::wants(const std::string& schema_name, const std::string& table_name,
                    const std::string& type) const {
  if (event != "*" && event != type) return false;
  if (schema != "*" && schema != schema_name) return false;
  if (!table.empty() && table != "*" && table != table_name) return false;
  return true;
}

common::auth_context subscription::caller() const {
  std::lock_guard lock(m_caller_mutex);
  return m_caller;
}

void subscription::set_caller(common::auth_context c) {
  auto j = std::make_shared<judge>();
  if (known_role(c.role)) {
    j->role = c.role;
    j->claims = claims_key(c);
    j->key = j->role + "\n" + j->claims;
  }
  j->expires_at = expiry_of(c);
  std::lock_guard lock(m_caller_mutex);
  m_caller = std::move(c);
  m_judge = std::move(j);
}

std::shared_ptr<const subscription::judge> subscription::judging() const {
  std::lock_guard lock(m_caller_mutex);
  return m_judge;
}

hub::hub(db::pool& pool, std::string listen_conninfo, const common::authenticator& auth,
         hub_limits limits)
    : m_pool(pool), m_auth(auth), m_limits(limits) {
  raise_descriptor_limit();
  m_feed = std::make_unique<change_feed>(*this, std::move(listen_conninfo));
}

hub::hub(db::pool& pool, const common::authenticator& auth, hub_limits limits)
    : m_pool(pool), m_auth(auth), m_limits(limits) {}

hub::~hub() {
  m_feed.reset();
  m_workers.join();
}

std::string hub::next_presence_ref() {
  // Unique per hub; clients only compare them.
  return "P" + std::to_string(next_id());
}

void hub::run_db(std::function<void()> task) {
  boost::asio::post(m_workers, std::move(task));
}

std::string hub::watch(const std::string& schema, const std::string& table) {
  auto lease = m_pool.acquire();
  if (!lease) return "database unavailable";
  const std::array<db::param, 2> p = {schema, table.empty() ? "*" : table};
  auto r = lease.value()->exec(k_watch_sql, p);
  if (!r) return r.error().message;
  return std::string(r->value(0, 0));
}

channel_rights hub::private_rights(const std::string& topic, const common::auth_context& caller,
                                   const std::string& presence_key) {
  if (!known_role(caller.role) || caller.role == "anon") return channel_rights::none();
  auto lease = m_pool.acquire();
  if (!lease) return channel_rights::none();
  db::connection& c = *lease.value();
  if (!c.exec_script("begin")) return channel_rights::none();
  const std::array<db::param, 4> p = {topic, caller.role, claims_key(caller), presence_key};
  auto r = c.exec(k_rights_sql, p);
  // The trial messages must never stay.
  (void)c.exec_script("rollback");
  if (!r || r->count() != 1) return channel_rights::none();
  // Read broadcast, read presence, send broadcast, track presence.
  const std::string_view v = r->value(0, 0);
  if (v.size() != 4) return channel_rights::none();
  return {v[0] == 't', v[1] == 't', v[2] == 't', v[3] == 't'};
}

void hub::add(const std::shared_ptr<subscription>& s) {
  std::lock_guard lock(m_mutex);
  m_topics[s->channel].subs.push_back(s);
}

void hub::remove(const std::shared_ptr<subscription>& s) {
  presence_table::diff d;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_topics.find(s->channel);
    if (it == m_topics.end()) return;
    auto& subs = it->second.subs;
    std::erase(subs, s);
    d = it->second.presence.untrack(s->id);
    if (subs.empty() && it->second.presence.empty()) m_topics.erase(it);
  }
  if (!d.empty()) send_diff(s->channel, s->topic, d);
}

void hub::send_diff(const std::string& channel, const std::string& topic,
                    const presence_table::diff& d) {
  const std::string payload = d.to_json().dump();
  auto v1 = std::make_shared<const std::string>(v1_frame(topic, "presence_diff", payload));
  auto v2 = std::make_shared<const std::string>(v2_frame(topic, "presence_diff", payload));
  std::vector<std::shared_ptr<subscription>> targets;
  {
    std::lock_guard lock(m_mutex);
    if (auto it = m_topics.find(channel); it != m_topics.end()) targets = it->second.subs;
  }
  for (const auto& s : targets) {
    if (s->rights.read_presence) send_to(s, v1, v2, false);
  }
}

bool hub::track(const subscription& s, const json& record) {
  if (!s.rights.track_presence) return false;
  presence_table::diff d;
  {
    std::lock_guard lock(m_mutex);
    d = m_topics[s.channel].presence.track(s.id, s.presence_key, record, next_presence_ref());
  }
  send_diff(s.channel, s.topic, d);
  return true;
}

void hub::untrack(const subscription& s) {
  presence_table::diff d;
  {
    std::lock_guard lock(m_mutex);
    auto it = m_topics.find(s.channel);
    if (it == m_topics.end()) return;
    d = it->second.presence.untrack(s.id);
  }
  if (!d.empty()) send_diff(s.channel, s.topic, d);
}

json hub::presence_state(const std::string& channel) {
  std::lock_guard lock(m_mutex);
  auto it = m_topics.find(channel);
  return it == m_topics.end() ? json::object() : it->second.presence.state();
}

bool hub::broadcast(const subscription& from, const user_broadcast& b) {
  if (!from.rights.send_broadcast) return false;
  std::shared_ptr<const std::string> v1;
  std::shared_ptr<const std::string> v2;
  bool v2_binary = true;
  if (b.encoding == payload_encoding::json) {
    const json inner = json::parse(b.payload, nullptr, false);
    const std::string payload =
        json{{"type", "broadcast"}, {"event", b.event}, {"payload", inner}}.dump();
    v1 = std::make_shared<const std::string>(v1_frame(from.topic, "broadcast", payload));
    if (auto bin = encode_broadcast(from.topic, b.event, "", b.encoding, b.payload)) {
      v2 = std::make_shared<const std::string>(std::move(*bin));
    } else {
      v2 = std::make_shared<const std::string>(v2_frame(from.topic, "broadcast", payload));
      v2_binary = false;
    }
  } else if (auto bin = encode_broadcast(from.topic, b.event, "", b.encoding, b.payload)) {
    // Raw bytes have no JSON form, so only binary-speaking clients can receive them.
    v2 = std::make_shared<const std::string>(std::move(*bin));
  }
  std::vector<std::shared_ptr<subscription>> targets;
  {
    std::lock_guard lock(m_mutex);
    if (auto it = m_topics.find(from.channel); it != m_topics.end()) targets = it->second.subs;
  }
  for (const auto& s : targets) {
    if (s->id == from.id && !from.broadcast_self) continue;
    if (!s->rights.read_broadcast) continue;
    send_to(s, v1, v2, v2_binary);
  }
  return true;
}

std::shared_ptr<const json> hub::columns_of(const std::string& schema, const std::string& table) {
  const std::string key = schema + "." + table;
  {
    std::lock_guard lock(m_columns_mutex);
    if (auto it = m_columns.find(key); it != m_columns.end()) return it->second;
  }
  auto lease = m_pool.acquire();
  if (!lease) return std::make_shared<const json>(json::array());
  const std::array<db::param, 2> p = {schema, table};
  auto r = lease.value()->exec(k_columns_sql, p);
  if (!r || r->count() == 0) return std::make_shared<const json>(json::array());
  auto cols = std::make_shared<const json>(json::parse(r->value(0, 0)));
  std::lock_guard lock(m_columns_mutex);
  m_columns[key] = cols;
  return cols;
}

common::result<std::vector<std::string>, hub::check_error> hub::check_part(
    const std::string& schema, const std::string& table, bool deleted, const std::string& rows,
    const std::string& roles, const std::string& claims) {
  auto lease = m_pool.acquire();
  if (!lease) return common::fail(check_error{true, lease.error().message});
  db::connection& conn = *lease.value();
  const std::array<db::param, 6> p = {schema, table, deleted ? "true" : "false",
                                      rows,   roles, claims};
  auto r = conn.exec(k_visible_rows_sql, p);
  if (!r) {
    // Lost or restarting: worth another try. Anything else (a table dropped or changed under
    // us) would fail again the same way.
    const bool retry = !conn.healthy() || db::unavailable(r.error());
    return common::fail(check_error{retry, r.error().message});
  }
  // One 't' or 'f' per change of the run, per caller: "{ttf,fft}".
  std::vector<std::string> verdicts;
  std::string word;
  for (char ch : r->value(0, 0)) {
    if (ch == 't' || ch == 'f') {
      word.push_back(ch);
    } else if (ch == ',' || ch == '}') {
      if (!word.empty() || ch == ',') verdicts.push_back(word);
      word.clear();
    }
  }
  return verdicts;
}

common::result<std::vector<std::string>, hub::check_error> hub::check(
    const std::string& schema, const std::string& table, bool deleted, const std::string& rows,
    const json& roles, const json& claims) {
  // Every caller costs the database one lookup under its own claims, one after another. A long
  // list is split over several connections so the lookups run on every core at once; a delete
  // is not, as each part would put the same row back and wait for the others to let go of it.
  const std::size_t n = roles.size();
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const std::size_t parts =
      deleted ? 1
              : std::clamp<std::size_t>(n / k_callers_per_part, 1, std::min<std::size_t>(cores, 4));
  if (parts == 1) return check_part(schema, table, deleted, rows, roles.dump(), claims.dump());

  std::vector<std::pair<std::string, std::string>> args;
  for (std::size_t part = 0; part < parts; ++part) {
    const auto from = static_cast<std::ptrdiff_t>(n * part / parts);
    const auto to = static_cast<std::ptrdiff_t>(n * (part + 1) / parts);
    args.emplace_back(json(roles.begin() + from, roles.begin() + to).dump(),
                      json(claims.begin() + from, claims.begin() + to).dump());
  }
  using answer = common::result<std::vector<std::string>, check_error>;
  std::vector<std::future<answer>> others;
  for (std::size_t part = 1; part < parts; ++part) {
    auto task = std::make_shared<std::packaged_task<answer()>>(
        [this, &schema, &table, &rows, &a = args[part]] {
          return check_part(schema, table, false, rows, a.first, a.second);
        });
    others.push_back(task->get_future());
    run_db([task] { (*task)(); });
  }
  // The first part runs here, and its connection is back in the pool before we wait for the
  // others: with a pool of one they would otherwise wait for it forever.
  answer all = check_part(schema, table, false, rows, args[0].first, args[0].second);
  for (auto& f : others) {
    answer part = f.get();
    if (!all) continue;
    if (!part) {
      all = common::fail(std::move(part.error()));
      continue;
    }
    auto& v = all.value();
    v.insert(v.end(), std::make_move_iterator(part->begin()), std::make_move_iterator(part->end()));
  }
  return all;
}

std::vector<hub::delivery> hub::wanted_by(const row_change& c) {
  // The row a filter looks at: the new one, or for a delete the old one.
  const json& filtered_row = c.type == "DELETE" ? c.old_record : c.record;
  std::vector<delivery> wanted;
  std::lock_guard lock(m_mutex);
  for (const auto& [topic, state] : m_topics) {
    for (const auto& s : state.subs) {
      std::vector<std::int64_t> ids;
      for (const auto& b : s->bindings) {
        if (b.wants(c.schema, c.table, c.type) && (!b.filter || b.filter->matches(filtered_row))) {
          ids.push_back(b.id);
        }
      }
      if (!ids.empty()) wanted.push_back({s, std::move(ids), nullptr, 0});
    }
  }
  return wanted;
}

common::result<common::unit, std::string> hub::deliver(const row_change& c) {
  return deliver_run(&c, 1);
}

std::size_t hub::deliver_many(const std::vector<row_change>& changes) {
  std::size_t i = 0;
  while (i < changes.size()) {
    const row_change& c = changes[i];
    std::size_t j = i + 1;
    // A delete is judged alone: its row must be put back for the check first.
    if (c.type != "DELETE") {
      while (j < changes.size() && changes[j].type != "DELETE" && changes[j].schema == c.schema &&
             changes[j].table == c.table) {
        ++j;
      }
    }
    if (!deliver_run(&changes[i], j - i)) return i;
    i = j;
  }
  return i;
}

common::result<common::unit, std::string> hub::deliver_run(const row_change* first,
                                                           std::size_t count) {
  // One visibility check per distinct caller across the whole run; channels whose caller
  // cannot be checked or whose token ran out are left out.
  const double now = static_cast<double>(std::time(nullptr));
  std::vector<std::vector<delivery>> judged(count);
  // Callers in the order of their keys, which start with the role: the database keeps one
  // plan per role for the check, so callers of one role must follow each other.
  std::map<std::string_view, std::size_t> group_of;
  for (std::size_t k = 0; k < count; ++k) {
    for (auto& d : wanted_by(first[k])) {
      d.judge = d.sub->judging();
      const auto& j = *d.judge;
      if (j.role.empty() || (j.expires_at != 0 && j.expires_at < now)) continue;
      group_of.emplace(j.key, 0);
      judged[k].push_back(std::move(d));
    }
  }
  if (group_of.empty()) return common::unit{};
  json roles = json::array();
  json claims = json::array();
  for (auto& [key, index] : group_of) {
    index = roles.size();
    // The key is role, newline, claims (see set_caller).
    const std::size_t cut = key.find('\n');
    roles.push_back(std::string(key.substr(0, cut)));
    claims.push_back(std::string(key.substr(cut + 1)));
  }
  for (auto& run : judged) {
    for (auto& d : run) d.group = group_of.at(d.judge->key);
  }

  const row_change& c = *first;
  const bool deleted = c.type == "DELETE";
  json rows = json::array();
  for (std::size_t k = 0; k < count; ++k) {
    rows.push_back(deleted ? first[k].old_record : first[k].record);
  }
  auto verdicts = check(c.schema, c.table, deleted, rows.dump(), roles, claims);
  if (!verdicts) {
    if (verdicts.error().retry) return common::fail(verdicts.error().message);
    // A table dropped or changed under us: these changes cannot be shown to anyone.
    std::fprintf(stderr, "realtime: changes on %s.%s skipped: %s\n", c.schema.c_str(),
                 c.table.c_str(), verdicts.error().message.c_str());
    return common::unit{};
  }
  const std::vector<std::string>& visible = verdicts.value();
  const auto columns = columns_of(c.schema, c.table);

  static const auto v1_tail =
      std::make_shared<const std::string>("},\"ref\":null,\"join_ref\":null}");
  static const auto v2_tail = std::make_shared<const std::string>("}]");
  std::vector<outgoing> batch;
  std::unordered_map<const sink*, std::size_t> batch_index;
  for (std::size_t k = 0; k < count; ++k) {
    const row_change& change = first[k];
    // The change is serialised once; every frame shares those bytes and adds only its
    // envelope (topic and binding ids), itself shared between channels that agree on both.
    std::shared_ptr<const std::string> data_text;
    std::unordered_map<std::string, std::shared_ptr<const std::string>> heads;
    for (const auto& d : judged[k]) {
      if (d.group >= visible.size() || k >= visible[d.group].size() || visible[d.group][k] != 't') {
        continue;
      }
      auto out = d.sub->out.lock();
      if (!out) continue;
      if (!data_text) {
        json data = {{"schema", change.schema},
                     {"table", change.table},
                     {"commit_timestamp", change.commit_timestamp},
                     {"type", change.type},
                     {"columns", *columns},
                     {"errors", nullptr}};
        if (change.type != "DELETE") data["record"] = change.record;
        if (change.type != "INSERT") data["old_record"] = change.old_record;
        data_text = std::make_shared<const std::string>(data.dump());
      }
      const bool v2 = d.sub->version == protocol_version::v2;
      const std::string ids = json(d.ids).dump();
      auto& head = heads[(v2 ? "2" : "1") + d.sub->topic + "\n" + ids];
      if (!head) {
        const std::string topic = json(d.sub->topic).dump();
        head = std::make_shared<const std::string>(
            v2 ? "[null,null," + topic + ",\"postgres_changes\",{\"ids\":" + ids + ",\"data\":"
               : "{\"topic\":" + topic +
                     ",\"event\":\"postgres_changes\",\"payload\":{\"ids\":" + ids + ",\"data\":");
      }
      auto [at, fresh] = batch_index.emplace(out.get(), batch.size());
      if (fresh) batch.push_back({std::move(out), {}});
      batch[at->second].frames.push_back({head, data_text, v2 ? v2_tail : v1_tail});
    }
  }
  hand_over(std::move(batch));
  return common::unit{};
}

void hub::hand_over(std::vector<outgoing> batch) {
  // Sockets whose loop is known get their frames from that loop's threads, a lane at a time;
  // the others (and every socket when no loop is known) straight from here.
  std::vector<std::pair<boost::asio::any_io_executor, lane*>> woken;
  {
    std::lock_guard lock(m_lanes_mutex);
    for (auto& o : batch) {
      auto loop = o.to->loop();
      if (!loop) {
        for (const auto& f : o.frames) o.to->send_parts(f);
        continue;
      }
      auto it = std::find_if(m_lanes.begin(), m_lanes.end(),
                             [&](const loop_lanes& l) { return l.loop == loop; });
      if (it == m_lanes.end()) {
        loop_lanes fresh{loop, {}};
        for (std::size_t i = 0; i < k_lanes_per_loop; ++i) {
          fresh.lanes.push_back(std::make_unique<lane>());
        }
        m_lanes.push_back(std::move(fresh));
        it = std::prev(m_lanes.end());
      }
      // Socket objects are aligned and similar in size: mix the address before picking a lane.
      const auto addr = reinterpret_cast<std::uintptr_t>(o.to.get());
      lane& l = *it->lanes[(addr * 0x9E3779B97F4A7C15ull >> 32) % k_lanes_per_loop];
      std::lock_guard lane_lock(l.mutex);
      l.waiting.push_back(std::move(o));
      if (!l.running) {
        l.running = true;
        woken.emplace_back(loop, &l);
      }
    }
  }
  for (auto& [loop, l] : woken) {
    boost::asio::post(loop, [l = l] {
      // One thread at a time empties a lane, in the order its frames came.
      for (;;) {
        std::vector<outgoing> part;
        {
          std::lock_guard lock(l->mutex);
          if (l->waiting.empty()) {
            l->running = false;
            return;
          }
          part.swap(l->waiting);
        }
        for (const auto& o : part) {
          for (const auto& f : o.frames) o.to->send_parts(f);
        }
      }
    });
  }
}

void hub::rewatch_all() {
  {
    std::lock_guard lock(m_columns_mutex);
    m_columns.clear();
  }
  std::set<std::pair<std::string, std::string>> tables;
  {
    std::lock_guard lock(m_mutex);
    for (const auto& [topic, state] : m_topics) {
      for (const auto& s : state.subs) {
        for (const auto& b : s->bindings) tables.emplace(b.schema, b.table);
      }
    }
  }
  for (const auto& [schema, table] : tables) (void)watch(schema, table);
}

std::size_t hub::channel_count() {
  std::lock_guard lock(m_mutex);
  std::size_t n = 0;
  for (const auto& [topic, state] : m_topics) n += state.subs.size();
  return n;
}

}  // namespace nerith::realtime
