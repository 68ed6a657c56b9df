// The channel protocol between sockets, without sockets: each client writes into a recording
// sink, and the hub runs without a database (joins that need one are not made here).
#include "realtime/channel_client.hpp"

#include <gtest/gtest.h>

#include <condition_variable>

namespace nerith::realtime {
namespace {

using nlohmann::json;

// Accepts two kinds of token: "anon-key" gives the anon role with an empty user id, and "user:a"
// gives an authenticated user with id "a". Anything else, such as "forged", fails to verify.
class fake_auth : public common::authenticator {
 public:
  common::result<common::auth_context, std::string> from_token(
      const std::string& t) const override {
    if (t == "anon-key") return common::auth_context{"anon", "", R"({"role":"anon"})"};
    if (t.starts_with("user:")) {
      // "user:" is five characters long, so "user:u1" yields the id "u1".
      const std::string id = t.substr(5);
      return common::auth_context{"authenticated", id,
                                  json{{"role", "authenticated"}, {"sub", id}}.dump()};
    }
    return common::fail(std::string("invalid token"));
  }
};

struct frame {
  std::string data;
  bool binary;
};

// Stores what a client would have received. Joins that go through the hub's workers send from
// another thread, so the frames are guarded by a mutex and a condition variable lets a test wait
// for them. Posted functions run at once on the thread that posts them.
class recording_sink : public sink {
 public:
  void send(std::shared_ptr<const std::string> f, bool binary) override {
    std::lock_guard lock(m_mutex);
    m_frames.push_back({*f, binary});
    m_cv.notify_all();
  }
  void post(std::function<void()> fn) override {
    std::lock_guard lock(m_post_mutex);  // one at a time, like a strand
    fn();
  }
  // Hands over the frames and leaves the list empty, so each call returns just what arrived since
  // the last one.
  std::vector<frame> take() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_frames, {});
  }
  // Returns whatever has arrived when ten seconds pass, possibly fewer than n frames, and may also
  // return more. Callers therefore check the size before they index.
  std::vector<frame> wait_for(std::size_t n) {
    std::unique_lock lock(m_mutex);
    m_cv.wait_for(lock, std::chrono::seconds(10), [&] { return m_frames.size() >= n; });
    return std::exchange(m_frames, {});
  }

 private:
  std::mutex m_mutex;
  // Separate from m_mutex because a posted function sends frames, and send locks m_mutex: with a
  // single mutex the thread would deadlock on itself. A posted function must not post again, for
  // the same reason.
  std::mutex m_post_mutex;
  std::condition_variable m_cv;
  std::vector<frame> m_frames;
};

// One client with its sink. The client holds the sink weakly, so the shared_ptr here is what keeps
// replies arriving.
struct peer {
  std::shared_ptr<recording_sink> out = std::make_shared<recording_sink>();
  std::unique_ptr<channel_client> client;
  protocol_version version;

  peer(hub& h, protocol_version v, const std::string& key = "anon-key") : version(v) {
    // Needed only to build the socket's caller. Tokens sent in a join or a refresh are checked by
    // the fixture's authenticator through the hub.
    fake_auth a;
    client = std::make_unique<channel_client>(h, out, v, a.from_token(key).value());
  }
  void send(const std::string& join_ref, const std::string& ref, const std::string& topic,
            const std::string& event, const json& payload) {
    // Empty refs are sent as null. The message is encoded and decoded again on its way in, so the
    // tests cover the wire format of the peer's version too.
    message m{join_ref.empty() ? json() : json(join_ref), ref.empty() ? json() : json(ref), topic,
              event, payload};
    ASSERT_FALSE(client->on_text(encode_text(version, m)).has_value());
  }
  // Takes all frames received so far and expects them to be text; tests of binary frames read the
  // sink directly.
  std::vector<message> messages() {
    std::vector<message> out_msgs;
    for (const auto& f : out->take()) {
      EXPECT_FALSE(f.binary);
      out_msgs.push_back(decode_text(version, f.data).value());
    }
    return out_msgs;
  }
};

json with_token(json p, const std::string& token) {
  // The token sits beside "config" at the top of the payload, for a join as for a refresh.
  p["access_token"] = token;
  return p;
}

json join_payload(bool self = false, bool ack = false, const std::string& key = "",
                  bool presence = false) {
  return {{"config",
           {{"broadcast", {{"self", self}, {"ack", ack}}},
            {"presence", {{"key", key}, {"enabled", presence}}},
            {"postgres_changes", json::array()},
            {"private", false}}}};
}

// A hub whose database cannot be reached: work that needs it fails after a short connect timeout,
// and the rest runs in memory.
class channel_client_test : public ::testing::Test {
 protected:
  db::pool m_pool{"host=127.0.0.1 port=1 connect_timeout=1", 1};
  fake_auth m_auth;
  // Declared last because it takes references to the pool and the authenticator; members are
  // destroyed in reverse order, so the hub goes before both.
  hub m_hub{m_pool, m_auth};
};

TEST_F(channel_client_test, join_reply_heartbeat_and_unmatched_topic) {
  peer a(m_hub, protocol_version::v2);
  a.send("1", "1", "realtime:room", "phx_join", join_payload());
  a.send("", "2", "phoenix", "heartbeat", json::object());
  // This topic was never joined, and the next one lacks the "realtime:" prefix. Both are answered
  // with an error and neither opens a channel, which leaves the count at 1.
  a.send("", "3", "realtime:other", "broadcast", {{"type", "broadcast"}, {"event", "x"}});
  a.send("", "4", "elsewhere", "phx_join", join_payload());
  auto msgs = a.messages();
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].event, "phx_reply");
  EXPECT_EQ(msgs[0].join_ref, "1");
  EXPECT_EQ(msgs[0].ref, "1");
  EXPECT_EQ(msgs[0].payload, json::parse(R"({"status":"ok","response":{"postgres_changes":[]}})"));
  EXPECT_EQ(msgs[1].topic, "phoenix");
  EXPECT_EQ(msgs[1].payload["status"], "ok");
  EXPECT_EQ(msgs[2].payload["status"], "error");
  EXPECT_EQ(msgs[2].payload["response"]["reason"], "unmatched topic");
  EXPECT_EQ(msgs[3].payload["status"], "error");
  EXPECT_EQ(m_hub.channel_count(), 1u);
}

TEST_F(channel_client_test, broadcast_reaches_others_and_self_only_when_asked) {
  peer a(m_hub, protocol_version::v1);
  peer b(m_hub, protocol_version::v1);
  peer c(m_hub, protocol_version::v1);
  a.send("1", "1", "realtime:room", "phx_join", join_payload(false, true));
  b.send("1", "1", "realtime:room", "phx_join", join_payload(true));
  c.send("1", "1", "realtime:elsewhere", "phx_join", join_payload());
  // Drops the join replies, so that the counts below cover broadcasts and acks only.
  a.messages();
  b.messages();
  c.messages();

  a.send("1", "2", "realtime:room", "broadcast",
         {{"type", "broadcast"}, {"event", "social"}, {"payload", {{"notifyUserId", "u2"}}}});
  auto got_a = a.messages();
  ASSERT_EQ(got_a.size(), 1u);  // only the ack: self is off
  EXPECT_EQ(got_a[0].event, "phx_reply");
  EXPECT_EQ(got_a[0].ref, "2");
  auto got_b = b.messages();
  ASSERT_EQ(got_b.size(), 1u);
  EXPECT_EQ(got_b[0].event, "broadcast");
  EXPECT_EQ(got_b[0].payload, json::parse(R"({"type":"broadcast","event":"social",
                                               "payload":{"notifyUserId":"u2"}})"));
  EXPECT_TRUE(c.messages().empty());

  // b asked for its own messages and no ack.
  b.send("1", "3", "realtime:room", "broadcast",
         {{"type", "broadcast"}, {"event", "e"}, {"payload", {}}});
  auto echo = b.messages();
  ASSERT_EQ(echo.size(), 1u);
  EXPECT_EQ(echo[0].event, "broadcast");
  // The one message is b's broadcast; a gets no ack for something it did not send.
  EXPECT_EQ(a.messages().size(), 1u);
}

TEST_F(channel_client_test, binary_broadcast_keeps_payload_bytes_for_each_version) {
  peer sender(m_hub, protocol_version::v2);
  peer v2(m_hub, protocol_version::v2);
  peer v1(m_hub, protocol_version::v1);
  for (peer* p : {&sender, &v2, &v1}) {
    p->send("1", "1", "realtime:r", "phx_join", join_payload());
    p->messages();
  }
  std::string frame_bytes;
  // The leading 3 is followed by five lengths: 1 for the join_ref "1", 1 for the ref "2", 10 for
  // "realtime:r", 4 for "move" and a last one that is zero here. The byte 1 after them marks the
  // payload as JSON.
  frame_bytes.push_back(3);
  for (char len : {1, 1, 10, 4, 0}) frame_bytes.push_back(len);
  frame_bytes.push_back(1);
  frame_bytes += "12realtime:rmove{\"x\":1.25}";
  EXPECT_FALSE(sender.client->on_binary(frame_bytes).has_value());

  auto got = v2.out->take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(got[0].binary);
  // The outgoing frame starts with 4 and carries no refs: its lengths are 10 for the topic, 4 for
  // the event and 0. The length 5 is passed explicitly because the header contains a zero byte,
  // which would otherwise end the string.
  EXPECT_EQ(got[0].data, std::string("\x04\x0a\x04\x00\x01", 5) + "realtime:rmove{\"x\":1.25}");
  auto text = v1.messages();
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].payload["event"], "move");
  EXPECT_EQ(text[0].payload["payload"]["x"], 1.25);
  // The sender asked for neither its own messages nor an ack, so it hears nothing.
  EXPECT_TRUE(sender.out->take().empty());

  // Raw bytes reach binary-speaking clients only.
  std::string raw_frame;
  raw_frame.push_back(3);
  for (char len : {0, 0, 10, 1, 0}) raw_frame.push_back(len);
  raw_frame.push_back(0);
  // 13 is 10 for the topic, 1 for the event "b" and 2 payload bytes. Without it the string would
  // stop at the zero byte.
  raw_frame += std::string("realtime:rb\x00\x01", 13);
  EXPECT_FALSE(sender.client->on_binary(raw_frame).has_value());
  auto raw = v2.out->take();
  ASSERT_EQ(raw.size(), 1u);
  EXPECT_TRUE(raw[0].data.ends_with(std::string("\x00\x01", 2)));
  // A v1 peer has only text frames, and these bytes cannot be put into one, so the broadcast is
  // left out for it.
  EXPECT_TRUE(v1.out->take().empty());
}

TEST_F(channel_client_test, presence_state_diff_and_leave_on_disconnect) {
  peer a(m_hub, protocol_version::v2, "user:a");
  peer b(m_hub, protocol_version::v2, "user:b");
  a.send("1", "1", "realtime:social_presence", "phx_join", join_payload(false, false, "a", true));
  auto a_join = a.messages();
  ASSERT_EQ(a_join.size(), 2u);
  EXPECT_EQ(a_join[1].event, "presence_state");
  // Joining with presence enabled does not announce anyone: the state stays empty until a member
  // tracks.
  EXPECT_EQ(a_join[1].payload, json::object());

  a.send("1", "2", "realtime:social_presence", "presence",
         {{"type", "presence"},
          {"event", "track"},
          {"payload", {{"userId", "a"}, {"username", "ana"}}}});
  auto a_track = a.messages();
  ASSERT_EQ(a_track.size(), 2u);  // the diff (to every member, itself included) and the reply
  EXPECT_EQ(a_track[0].event, "presence_diff");
  EXPECT_EQ(a_track[0].payload["joins"]["a"]["metas"][0]["username"], "ana");
  EXPECT_EQ(a_track[1].event, "phx_reply");

  b.send("1", "1", "realtime:social_presence", "phx_join", join_payload(false, false, "b", true));
  auto b_join = b.messages();
  // The reply and the presence state. The state already holds a, who tracked before b joined, so b
  // needs no diff to learn of it.
  ASSERT_EQ(b_join.size(), 2u);
  EXPECT_EQ(b_join[1].payload["a"]["metas"][0]["userId"], "a");
  EXPECT_TRUE(b_join[1].payload["a"]["metas"][0].contains("phx_ref"));

  // Closing the socket without an untrack or a leave must still tell the others, with the record
  // that was tracked.
  a.client->on_closed();
  auto b_leave = b.messages();
  ASSERT_EQ(b_leave.size(), 1u);
  EXPECT_EQ(b_leave[0].event, "presence_diff");
  EXPECT_EQ(b_leave[0].payload["leaves"]["a"]["metas"][0]["username"], "ana");
  EXPECT_EQ(m_hub.channel_count(), 1u);
  // b is still joined but never tracked, so nobody is present.
  EXPECT_EQ(m_hub.presence_state("realtime:social_presence"), json::object());
}

TEST_F(channel_client_test, token_refresh_keeps_channel_and_bad_token_closes_it) {
  peer a(m_hub, protocol_version::v1);
  a.send("1", "1", "realtime:room", "phx_join", with_token(join_payload(), "user:u1"));
  auto joined = a.messages();
  ASSERT_EQ(joined[0].payload["status"], "ok");

  // The same user id as the one given at the join, so this is a plain refresh and the channel
  // stays open.
  a.send("1", "2", "realtime:room", "access_token", {{"access_token", "user:u1"}});
  EXPECT_EQ(a.messages()[0].payload["status"], "ok");
  EXPECT_EQ(m_hub.channel_count(), 1u);

  a.send("1", "3", "realtime:room", "access_token", {{"access_token", "forged"}});
  auto closed = a.messages();
  // The failed token gets no phx_reply: the system message gives the reason and phx_close ends the
  // channel.
  ASSERT_EQ(closed.size(), 2u);
  EXPECT_EQ(closed[0].event, "system");
  EXPECT_EQ(closed[0].payload["status"], "error");
  EXPECT_EQ(closed[1].event, "phx_close");
  EXPECT_EQ(m_hub.channel_count(), 0u);
}

TEST_F(channel_client_test, bad_join_tokens_and_bindings_are_refused) {
  peer a(m_hub, protocol_version::v1);
  a.send("1", "1", "realtime:room", "phx_join", with_token(join_payload(), "forged"));
  json bad_filter = join_payload();
  // The event, schema and table are valid, so the filter is what gets this join refused.
  bad_filter["config"]["postgres_changes"] =
      json::array({{{"event", "*"}, {"schema", "public"}, {"table", "t"}, {"filter", "x=like.a"}}});
  a.send("2", "2", "realtime:room", "phx_join", bad_filter);
  auto msgs = a.messages();
  // Both joins are refused before any work goes to a worker, so the replies are there without
  // waiting.
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].payload["status"], "error");
  EXPECT_TRUE(
      msgs[0].payload["response"]["reason"].get<std::string>().starts_with("InvalidJWTToken"));
  EXPECT_EQ(msgs[1].payload["status"], "error");
  EXPECT_EQ(m_hub.channel_count(), 0u);
}

TEST_F(channel_client_test, private_channels_refuse_anonymous_callers) {
  peer anon(m_hub, protocol_version::v1);
  json p = join_payload();
  p["config"]["private"] = true;
  anon.send("1", "1", "realtime:private-room", "phx_join", p);
  // A private join is checked on a worker thread, so the reply arrives later and has to be waited
  // for.
  auto msgs = anon.out->wait_for(1);
  ASSERT_EQ(msgs.size(), 1u);
  auto m = decode_text(protocol_version::v1, msgs[0].data).value();
  EXPECT_EQ(m.payload["status"], "error");
  EXPECT_TRUE(m.payload["response"]["reason"].get<std::string>().starts_with("Unauthorized"));
  EXPECT_EQ(m_hub.channel_count(), 0u);
}

// A channel as a join leaves it once its rights are known. Granting private rights needs the
// database, which the contract tests bring; here the hub is given them directly.
std::shared_ptr<subscription> member_of(hub& h, const std::shared_ptr<recording_sink>& out,
                                        bool is_private, channel_rights rights,
                                        const std::string& key) {
  auto s = std::make_shared<subscription>();
  s->id = h.next_id();
  s->topic = "realtime:social_presence";
  s->is_private = is_private;
  s->channel = channel_key(s->topic, is_private);
  // Set before the hub sees the subscription, in the same order as a real join.
  s->rights = rights;
  s->out = out;
  s->presence_enabled = true;
  s->presence_key = key;
  h.add(s);
  return s;
}

TEST_F(channel_client_test, private_channel_shares_nothing_with_the_public_one_of_its_topic) {
  auto outsider_out = std::make_shared<recording_sink>();
  auto watcher_out = std::make_shared<recording_sink>();
  auto deaf_out = std::make_shared<recording_sink>();
  // Public: everything allowed. The watcher may read and track but not broadcast; the deaf
  // member reads broadcasts only.
  auto outsider = member_of(m_hub, outsider_out, false, {}, "intruder");
  // Broadcasting is the one right the watcher lacks, and reading broadcasts is the one right the
  // deaf member has.
  auto watcher = member_of(m_hub, watcher_out, true, {true, true, false, true}, "w");
  auto deaf = member_of(m_hub, deaf_out, true, {true, false, false, false}, "d");
  const std::string private_key = channel_key("realtime:social_presence", true);
  const std::string public_key = channel_key("realtime:social_presence", false);
  ASSERT_NE(private_key, public_key);

  ASSERT_TRUE(m_hub.track(*watcher, {{"userId", "w"}}));
  // The watcher's own presence diff, since it may read presence.
  EXPECT_EQ(watcher_out->take().size(), 1u);
  EXPECT_TRUE(deaf_out->take().empty()) << "presence reached a member who may not read it";
  EXPECT_TRUE(outsider_out->take().empty()) << "private presence reached a public member";
  EXPECT_EQ(m_hub.presence_state(public_key), json::object());
  EXPECT_TRUE(m_hub.presence_state(private_key).contains("w"));

  // The record names the same userId as the watcher's, but entries are kept under the presence
  // key, so this one is stored as "intruder" in the public channel.
  ASSERT_TRUE(m_hub.track(*outsider, {{"userId", "w"}}));
  ASSERT_TRUE(m_hub.broadcast(*outsider, {"x", payload_encoding::json, "{}"}));
  EXPECT_EQ(outsider_out->take().size(), 1u);  // its own presence diff only
  EXPECT_TRUE(watcher_out->take().empty());
  EXPECT_TRUE(deaf_out->take().empty());
  EXPECT_FALSE(m_hub.presence_state(private_key).contains("intruder"));

  // Refused writes change nothing and reach no one.
  EXPECT_FALSE(m_hub.broadcast(*watcher, {"x", payload_encoding::json, "{}"}));
  EXPECT_FALSE(m_hub.track(*deaf, {{"userId", "d"}}));
  EXPECT_TRUE(watcher_out->take().empty());
  EXPECT_TRUE(deaf_out->take().empty());
  EXPECT_TRUE(outsider_out->take().empty());
  EXPECT_FALSE(m_hub.presence_state(private_key).contains("d"));

  // No client owns these subscriptions, so the test removes them itself. The count falls to zero
  // once the public and the private channel have both lost their last member.
  for (const auto& s : {outsider, watcher, deaf}) m_hub.remove(s);
  EXPECT_EQ(m_hub.channel_count(), 0u);
}

TEST_F(channel_client_test, bindings_are_echoed_with_ids_even_when_capture_is_unavailable) {
  peer a(m_hub, protocol_version::v2, "user:u1");
  json p = join_payload();
  p["config"]["postgres_changes"] =
      json::array({{{"event", "*"},
                    {"schema", "public"},
                    {"table", "user_profiles"},
                    {"filter", "user_id=eq.u1"}},
                   {{"event", "DELETE"}, {"schema", "public"}, {"table", "project_members"}}});
  a.send("1", "1", "realtime:user-tier-changes", "phx_join", p);
  // The channel is public, but its bindings name tables, so the join goes through a worker. Two
  // frames follow: the join reply and then the system message.
  auto frames = a.out->wait_for(2);
  ASSERT_EQ(frames.size(), 2u);
  auto reply = decode_text(protocol_version::v2, frames[0].data).value();
  const json& echoed = reply.payload["response"]["postgres_changes"];
  ASSERT_EQ(echoed.size(), 2u);
  EXPECT_EQ(echoed[0]["filter"], "user_id=eq.u1");
  // The second entry is echoed in its own place, so a client can match the ids to its bindings by
  // position.
  EXPECT_EQ(echoed[1]["event"], "DELETE");
  EXPECT_TRUE(echoed[0]["id"].is_number_integer());
  EXPECT_NE(echoed[0]["id"], echoed[1]["id"]);
  // Without a database the subscription is made but said to have failed, not to have worked.
  auto system = decode_text(protocol_version::v2, frames[1].data).value();
  EXPECT_EQ(system.event, "system");
  EXPECT_EQ(system.payload["status"], "error");
}

TEST_F(channel_client_test, malformed_frames_are_reported_for_closing) {
  peer a(m_hub, protocol_version::v2);
  EXPECT_TRUE(a.client->on_text("{").has_value());
  // Text frames of a v2 peer are JSON arrays, so an object is malformed here even though it
  // parses.
  EXPECT_TRUE(a.client->on_text(R"({"topic":"t","event":"e","payload":{}})").has_value());
  EXPECT_TRUE(a.client->on_binary(std::string("\x09", 1)).has_value());
  // The reason goes to the caller, which closes the socket; nothing is sent to the client.
  EXPECT_TRUE(a.out->take().empty());
}

}  // namespace
}  // namespace nerith::realtime
