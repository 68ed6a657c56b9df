#pragma once
// The realtime hub: the shared state behind /realtime/v1/websocket. It owns the channel
// registry (who joined which topic, presence), the change feed that turns committed row changes
// into postgres_changes messages, and a small worker pool for the database checks a join needs,
// so no socket's thread ever waits on PostgreSQL.
//
// How the server hands over a socket:
//
//   // in the HTTP listener, once it has read a request for /realtime/v1/websocket that is a
//   // WebSocket upgrade (boost::beast::websocket::is_upgrade(req)):
//   hub.accept(stream.release_socket(), std::move(req));
//
// accept() authenticates the `apikey` URL parameter (or the `apikey` / `x-api-key` header),
// answers 401 without upgrading when it is missing or wrong, and otherwise completes the
// handshake and serves the socket on the socket's own executor until it closes. It returns at
// once. The hub must outlive the io_context that runs the sockets it accepted.
#include <array>
#include <atomic>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/http_types.hpp"
#include "db/pool.hpp"
#include "realtime/presence.hpp"
#include "realtime/protocol.hpp"
#include "realtime/row_filter.hpp"

namespace nerith::realtime {

/// One outgoing text frame made of pieces that several sockets may share: a row change's
/// serialised data is built once and only the short envelope differs per channel.
using frame_parts = std::array<std::shared_ptr<const std::string>, 3>;

/// Where one socket's outgoing frames go. The WebSocket session implements it; tests use a fake.
class sink {
 public:
  virtual ~sink() = default;
  /// Queues a frame; safe from any thread.
  virtual void send(std::shared_ptr<const std::string> frame, bool binary) = 0;
  /// Queues a text frame whose bytes are the parts in order. Sinks that cannot write
  /// scattered buffers get one joined copy.
  virtual void send_parts(const frame_parts& parts) {
    std::string joined;
    for (const auto& p : parts) {
      if (p) joined += *p;
    }
    send(std::make_shared<const std::string>(std::move(joined)), false);
  }
  /// Runs `fn` in this socket's own sequence, never at the same time as its message handling.
  virtual void post(std::function<void()> fn) = 0;
  /// The event loop that runs this socket, or an empty executor when there is none. A row
  /// change for many sockets is handed to their loop in a few large batches: queuing a frame
  /// from one of the loop's own threads costs no thread wake-up, from any other thread one each.
  virtual boost::asio::any_io_executor loop() const { return {}; }
};

/// One postgres_changes binding of a join, as the client asked for it plus the id we gave it.
struct binding {
  std::int64_t id = 0;
  std::string event;   // "*", "INSERT", "UPDATE", "DELETE"
  std::string schema;  // "*" for every schema
  std::string table;   // empty or "*" for every table of the schema
  std::optional<row_filter> filter;
  nlohmann::json echo;  // the client's binding object, echoed back with "id" added

  bool wants(const std::string& schema_name, const std::string& table_name,
             const std::string& type) const;
};

/// A user broadcast as it travels: its payload stays in the encoding the sender chose.
struct user_broadcast {
  std::string event;
  payload_encoding encoding = payload_encoding::json;
  std::string payload;  // JSON text, or raw bytes
};

/// What a caller may do on a channel. A public channel allows everything to everyone; on a
/// private one the policies on realtime.messages decide each right for the caller.
struct channel_rights {
  bool read_broadcast = true;
  bool read_presence = true;
  bool send_broadcast = true;
  bool track_presence = true;

  /// Nothing at all: what a private channel grants when its policies cannot be asked.
  static channel_rights none() { return {false, false, false, false}; }
  /// A caller who may read neither broadcasts nor presence has no business on the channel.
  bool may_join() const { return read_broadcast || read_presence; }
};

/// The hub's name for a channel. A private channel is a channel of its own, apart from the
/// public one of the same topic: otherwise a public join would skip the private one's
/// policies and still hear its presence and broadcasts.
std::string channel_key(const std::string& topic, bool is_private);

/// One joined channel of one socket.
struct subscription {
  std::uint64_t id = 0;
  std::string topic;  // "realtime:<name>"
  bool is_private = false;
  std::string channel;    // channel_key(topic, is_private): whom it shares presence with
  channel_rights rights;  // fixed before the hub learns of the channel
  std::string join_ref;
  protocol_version version = protocol_version::v1;
  std::weak_ptr<sink> out;
  bool broadcast_self = false;
  bool broadcast_ack = false;
  bool presence_enabled = false;
  std::string presence_key;
  std::vector<binding> bindings;  // fixed once joined

  /// What row visibility depends on for this channel's caller, worked out once per token
  /// rather than once per change.
  struct judge {
    std::string role;       // empty when the role cannot be checked: nothing is delivered
    std::string claims;     // the claims without their timestamps
    std::string key;        // role and claims: channels with equal keys see the same rows
    double expires_at = 0;  // 0 when the token has no expiry
  };

  /// The caller whose policies decide what this channel may see; a token refresh replaces it.
  common::auth_context caller() const;
  void set_caller(common::auth_context c);
  std::shared_ptr<const judge> judging() const;

 private:
  mutable std::mutex m_caller_mutex;
  common::auth_context m_caller;
  std::shared_ptr<const judge> m_judge = std::make_shared<const judge>();
};

/// A committed row change, as the capture trigger recorded it.
struct row_change {
  std::string schema;
  std::string table;
  std::string type;  // INSERT, UPDATE, DELETE
  nlohmann::json record;
  nlohmann::json old_record;
  std::string commit_timestamp;
};

/// Limits that keep one socket from hurting the others.
struct hub_limits {
  std::size_t queue_frames = 4096;              // queued frames per socket before it is dropped
  std::size_t queue_bytes = 32 * 1024 * 1024;   // queued bytes per socket before it is dropped
  std::size_t message_bytes = 4 * 1024 * 1024;  // largest frame a client may send
  std::size_t channels_per_socket = 100;
};

class change_feed;

class hub {
 public:
  /// `listen_conninfo` opens the hub's own connection for LISTEN; `pool` serves the checks.
  hub(db::pool& pool, std::string listen_conninfo, const common::authenticator& auth,
      hub_limits limits = {});
  /// A hub without a change feed (broadcast and presence only); for tests.
  hub(db::pool& pool, const common::authenticator& auth, hub_limits limits = {});
  ~hub();
  hub(const hub&) = delete;
  hub& operator=(const hub&) = delete;

  /// Takes over an upgraded connection (see the top of this file).
  void accept(boost::asio::ip::tcp::socket socket,
              boost::beast::http::request<boost::beast::http::string_body> upgrade_request);

  const common::authenticator& auth() const { return m_auth; }
  const hub_limits& limits() const { return m_limits; }
  std::uint64_t next_id() { return m_next_id.fetch_add(1); }
  /// A fresh presence reference.
  std::string next_presence_ref();

  /// Runs a blocking database task on the hub's workers.
  void run_db(std::function<void()> task);
  /// Starts capturing a table's changes: "ok", "missing", "not_published" or an error text.
  std::string watch(const std::string& schema, const std::string& table);
  /// What `caller` may do on the private channel `topic` (the name without "realtime:") when
  /// it announces its presence under `presence_key`. The policies on realtime.messages
  /// decide, reading the name through realtime.topic(); nothing is granted when they cannot
  /// be asked.
  channel_rights private_rights(const std::string& topic, const common::auth_context& caller,
                                const std::string& presence_key);

  /// Registers a joined channel.
  void add(const std::shared_ptr<subscription>& s);
  /// Forgets a channel and announces its presence leaving.
  void remove(const std::shared_ptr<subscription>& s);
  /// Sends a broadcast to the channel's other members who may read it (and to the sender if
  /// it asked to). False, and nothing sent, when the sender may not broadcast there.
  bool broadcast(const subscription& from, const user_broadcast& b);
  /// Presence of one subscription; both announce a presence_diff to the members who may read
  /// presence. track answers false, and changes nothing, when the channel may not track.
  bool track(const subscription& s, const nlohmann::json& record);
  void untrack(const subscription& s);
  /// The presence state of a channel (by channel_key), for presence_state after a join.
  nlohmann::json presence_state(const std::string& channel);

  /// Delivers one committed change to every subscriber that asked for it and may see the row.
  /// Fails (and delivers nothing) when the database cannot answer; the caller retries.
  common::result<common::unit, std::string> deliver(const row_change& c);
  /// Delivers changes in order, judging each run of inserts and updates of one table with one
  /// check per caller. Answers how many were delivered; the rest wait for the next try.
  std::size_t deliver_many(const std::vector<row_change>& changes);
  /// Re-registers the capture of every table someone listens to (after a database restart).
  void rewatch_all();
  /// Channels currently joined, across all sockets.
  std::size_t channel_count();

 private:
  struct topic_state {
    std::vector<std::shared_ptr<subscription>> subs;
    presence_table presence;
  };
  /// A channel that asked for a change, with the ids of its bindings that match it.
  struct delivery {
    std::shared_ptr<subscription> sub;
    std::vector<std::int64_t> ids;
    std::shared_ptr<const subscription::judge> judge;
    std::size_t group = 0;  // index of its caller among those judged
  };
  std::vector<delivery> wanted_by(const row_change& c);
  /// Judges and sends a run of changes to one table: a single change of any kind, or several
  /// inserts and updates.
  common::result<common::unit, std::string> deliver_run(const row_change* first, std::size_t count);
  /// Tells the members of `channel` who may read its presence what changed.
  void send_diff(const std::string& channel, const std::string& topic,
                 const presence_table::diff& d);
  /// One socket's frames from one run of changes, in order.
  struct outgoing {
    std::shared_ptr<sink> to;
    std::vector<frame_parts> frames;
  };
  /// Queues frames on their sockets, in batches run by the sockets' own event loops.
  void hand_over(std::vector<outgoing> batch);
  std::shared_ptr<const nlohmann::json> columns_of(const std::string& schema,
                                                   const std::string& table);
  /// Why a visibility check gave no answer; `retry` when the database may answer later.
  struct check_error {
    bool retry = false;
    std::string message;
  };
  /// Which of the callers (parallel JSON lists of roles and claims) may see the rows of a run:
  /// per caller, one 't' or 'f' per row.
  common::result<std::vector<std::string>, check_error> check(const std::string& schema,
                                                              const std::string& table,
                                                              bool deleted, const std::string& rows,
                                                              const nlohmann::json& roles,
                                                              const nlohmann::json& claims);
  common::result<std::vector<std::string>, check_error> check_part(
      const std::string& schema, const std::string& table, bool deleted, const std::string& rows,
      const std::string& roles, const std::string& claims);

  db::pool& m_pool;
  const common::authenticator& m_auth;
  hub_limits m_limits;
  std::atomic<std::uint64_t> m_next_id{1};
  std::mutex m_mutex;                                     // guards m_topics
  std::unordered_map<std::string, topic_state> m_topics;  // by channel_key
  std::mutex m_columns_mutex;
  std::unordered_map<std::string, std::shared_ptr<const nlohmann::json>> m_columns;
  /// A lane carries batches of frames into one event loop. A socket always uses the same lane
  /// and a lane is emptied by one thread at a time, so each socket's frames keep their order;
  /// different lanes run on the loop's threads at once. Lanes hold nothing of the loop itself,
  /// so they may outlive it.
  struct lane {
    std::mutex mutex;
    std::vector<outgoing> waiting;
    bool running = false;  // a task on the loop is emptying it
  };
  struct loop_lanes {
    boost::asio::any_io_executor loop;
    std::vector<std::unique_ptr<lane>> lanes;
  };
  std::mutex m_lanes_mutex;
  std::vector<loop_lanes> m_lanes;
  boost::asio::thread_pool m_workers{2};
  std::unique_ptr<change_feed> m_feed;  // last: stops first
};

}  // namespace nerith::realtime
