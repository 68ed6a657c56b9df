/*
 * Exercises the presence client end to end over a real Unix socket, checking both the errors it
 * returns and the frames that reach the other side. The fixture points the process environment at
 * a fresh temporary folder, and each test starts a fake Discord peer there before expecting a
 * connection to succeed. The fake reads on its own thread, so tests that inspect recorded frames
 * first wait for the expected count. Frame numbers and order then show whether the client reused,
 * closed or reopened its session.
 */
#include "presence.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include "testing/fake_discord.hpp"

namespace nerith::host::discord {
namespace {

using testing::fake_discord;
using testing::handshake_answer;
using testing::recorded_frame;

constexpr const char* k_app = "1234567890123456789";

// Builds a header field by hand, low byte first, so the expected bytes do not come from the
// encoder under test. The 41-byte handshake below, for instance, gives 29 00 00 00 in hex.
std::string le32(std::uint32_t v) {
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// The null buttons count as absent, so the published command has no buttons member. Details
// precede state here but follow it in the payload, whose order is set by the writer and not by
// this record.
const json k_record = {{"details", "The Salt Road"},   {"state", "Writing in the manuscript"},
                       {"largeImage", "nerith"},       {"largeText", "Nerith Studio"},
                       {"startTimestamp", 1700000000}, {"buttons", nullptr}};

/// A fake client in a fresh runtime folder that the real socket search finds through the
/// environment, the way it finds the real client.
class presence_test : public ::testing::Test {
 protected:
  // Members are built before this body runs, so the folder already exists when its path is
  // exported. The change applies to the whole process and is not undone afterwards.
  presence_test() {
    ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
    ::unsetenv("SNAPTEMP");
  }

  std::filesystem::path socket_path() const { return m_runtime.path() / "discord-ipc-0"; }

  presence_client make_client() {
    presence_options o;
    // Short enough that the silent-peer case ends quickly; nothing asserts on it.
    o.io_timeout = std::chrono::milliseconds(500);
    // The client holds a mutex and so cannot be moved or copied. Returning it works only because
    // this unnamed result is constructed directly in the caller; a named local would not compile.
    return presence_client(std::move(o));
  }

  /// Frames of one connection, as (opcode, payload).
  static std::vector<std::pair<std::uint32_t, std::string>> of(
      const std::vector<recorded_frame>& frames, int connection) {
    std::vector<std::pair<std::uint32_t, std::string>> out;
    for (const auto& f : frames) {
      if (f.connection == connection) out.emplace_back(f.opcode, f.payload);
    }
    return out;
  }

  // Outlives the fakes and clients local to a test body, so the folder is removed only after the
  // socket in it has been shut down.
  testing::temp_folder m_runtime;
};

TEST_F(presence_test, a_publish_shakes_hands_then_sends_the_exact_command) {
  fake_discord fake(socket_path());
  auto client = make_client();
  const auto r = client.set_activity(k_app, k_record);
  ASSERT_TRUE(r.ok()) << r.error();
  // A successful publish means the bytes were sent, not that the fake has recorded them yet. Two
  // frames are due: the handshake and the command.
  ASSERT_TRUE(fake.wait_for_frames(2));
  const auto frames = fake.frames();
  ASSERT_EQ(frames.size(), 2u);

  const std::string hello = R"({"client_id":"1234567890123456789","v":1})";
  EXPECT_EQ(frames[0].raw, le32(0) + le32(static_cast<std::uint32_t>(hello.size())) + hello);

  const recorded_frame& cmd = frames[1];
  // Only the header is compared byte for byte, with the length taken from the payload itself,
  // because the process id makes that length vary.
  EXPECT_EQ(cmd.raw.substr(0, 8), le32(1) + le32(static_cast<std::uint32_t>(cmd.payload.size())));
  // Everything but the nonce is fixed; the nonce must be a canonical v4 UUID.
  const std::regex shape(
      R"(^\{"args":\{"activity":\{"state":"Writing in the manuscript","details":"The Salt Road",)"
      R"("timestamps":\{"start":1700000000\},"assets":\{"large_image":"nerith",)"
      R"("large_text":"Nerith Studio"\}\},"pid":)" +
      std::to_string(::getpid()) +
      R"(\},"cmd":"SET_ACTIVITY","nonce":"[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"\}$)");
  EXPECT_TRUE(std::regex_match(cmd.payload, shape)) << cmd.payload;
}

TEST_F(presence_test, the_same_id_reuses_one_connection) {
  fake_discord fake(socket_path());
  auto client = make_client();
  ASSERT_TRUE(client.connect(k_app).ok());
  ASSERT_TRUE(client.connect(std::string("  ") + k_app + " ").ok());
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(client.set_activity(k_app, k_record).ok());
  // One handshake plus three publishes makes four; the second connect trims to the same id and
  // adds no frame.
  ASSERT_TRUE(fake.wait_for_frames(4));
  EXPECT_EQ(fake.connections(), 1);
  const auto frames = of(fake.frames(), 1);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].first, 0u);
  for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(frames[i].first, 1u);
}

TEST_F(presence_test, a_new_id_clears_and_closes_the_old_connection_first) {
  fake_discord fake(socket_path());
  auto client = make_client();
  ASSERT_TRUE(client.set_activity("111", k_record).ok());
  ASSERT_TRUE(client.connect("222").ok());
  // The first connection carries handshake, activity, null activity and close, and the second only
  // its handshake: 4 + 1 = 5.
  ASSERT_TRUE(fake.wait_for_frames(5));
  const auto first = of(fake.frames(), 1);
  ASSERT_EQ(first.size(), 4u);
  EXPECT_EQ(json::parse(first[2].second)["args"]["activity"], nullptr);
  EXPECT_EQ(first[3], std::make_pair(2u, std::string("{}")));
  const auto second = of(fake.frames(), 2);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].second, R"({"client_id":"222","v":1})");
  EXPECT_EQ(client.connected_id(), "222");
}

TEST_F(presence_test, clear_sends_an_empty_activity_and_closes_and_is_fine_when_idle) {
  fake_discord fake(socket_path());
  auto client = make_client();
  // With no session open, clear returns success without looking for a socket, hence the zero
  // connections below.
  ASSERT_TRUE(client.clear().ok());
  EXPECT_EQ(fake.connections(), 0);
  ASSERT_TRUE(client.connect(k_app).ok());
  ASSERT_TRUE(client.clear().ok());
  ASSERT_TRUE(fake.wait_for_frames(3));
  const auto frames = of(fake.frames(), 1);
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(json::parse(frames[1].second)["args"]["activity"], nullptr);
  EXPECT_EQ(frames[2].first, 2u);
  EXPECT_EQ(client.connected_id(), std::nullopt);
  ASSERT_TRUE(client.clear().ok());
}

TEST_F(presence_test, without_a_client_or_an_id_the_errors_say_so) {
  auto client = make_client();
  // No fake is listening yet, so the socket search itself fails.
  EXPECT_EQ(client.connect(k_app).error(), "find_pipe: could not find pipe");
  // Started before the remaining checks so that a reachable peer exists: the errors below must
  // then come from checking the input, and the final zero proves nothing was opened.
  fake_discord fake(socket_path());
  EXPECT_EQ(client.connect("  \t").error(), "missing_discord_client_id");
  EXPECT_EQ(client.set_activity("", k_record).error(), "missing_discord_client_id");
  // A faulty record is refused before any socket traffic.
  EXPECT_EQ(client.set_activity(k_app, json{{"details", 1}}).error(),
            "activity.details must be text or null");
  EXPECT_EQ(fake.connections(), 0);
}

TEST_F(presence_test, a_client_that_restarts_gets_the_activity_back_on_the_next_publish) {
  auto fake = std::make_unique<fake_discord>(socket_path());
  auto client = make_client();
  ASSERT_TRUE(client.set_activity(k_app, k_record).ok());

  // Gone for a while: the publish fails with the search's error and keeps nothing.
  fake.reset();
  // The first attempt finds the old session dead and drops it; the second fails in the socket
  // search because stopping the fake removed the socket file. The id is therefore gone afterwards.
  EXPECT_EQ(client.set_activity(k_app, k_record).error(), "find_pipe: could not find pipe");
  EXPECT_EQ(client.connected_id(), std::nullopt);

  // Back again: the next publish connects afresh and succeeds.
  fake = std::make_unique<fake_discord>(socket_path());
  const auto r = client.set_activity(k_app, k_record);
  ASSERT_TRUE(r.ok()) << r.error();
  // This is a new fake object, so its frames and connection numbers start over: two frames, both
  // on connection 1.
  ASSERT_TRUE(fake->wait_for_frames(2));
  const auto frames = of(fake->frames(), 1);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].first, 0u);
  EXPECT_EQ(json::parse(frames[1].second)["args"]["activity"]["details"], "The Salt Road");
}

TEST_F(presence_test, a_restart_between_two_publishes_is_healed_within_the_publish) {
  fake_discord fake(socket_path());
  auto client = make_client();
  ASSERT_TRUE(client.set_activity(k_app, k_record).ok());
  // Both frames must be recorded before the stop, since the fake's loop exits without reading what
  // is still pending. Otherwise the later wait for four could never be met.
  ASSERT_TRUE(fake.wait_for_frames(2));
  fake.stop();
  // Restarting the same object keeps its records and counters, so the reconnection is number 2 and
  // the total rises from two frames to four.
  fake.start();
  const auto r = client.set_activity(k_app, k_record);
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_TRUE(fake.wait_for_frames(4));
  EXPECT_EQ(fake.connections(), 2);
  const auto again = of(fake.frames(), 2);
  ASSERT_EQ(again.size(), 2u);
  EXPECT_EQ(again[0].first, 0u);
  EXPECT_EQ(again[1].first, 1u);
}

TEST_F(presence_test, a_refused_or_broken_handshake_is_no_connection) {
  // Error texts are compared whole, so each must match the client's string character for
  // character.
  const std::pair<handshake_answer, const char*> rows[] = {
      {handshake_answer::error_event,
       "the Discord client refused the connection: Invalid Client ID"},
      {handshake_answer::close_frame,
       "the Discord client refused the connection: Invalid Client ID"},
      {handshake_answer::oversized, "failed to decode header"},
      {handshake_answer::bad_utf8, "failed to recieve valid UTF-8 response"},
      {handshake_answer::bad_json, "failed to parse response json"},
      {handshake_answer::silent, "timed out waiting for the Discord client"},
  };
  fake_discord fake(socket_path());
  auto client = make_client();
  // One fake serves every row, reading the chosen answer at each handshake. No session is stored
  // until the handshake succeeds, so a failure ends the call without a second attempt and the next
  // row starts unconnected.
  for (const auto& [answer, error] : rows) {
    fake.set_answer(answer);
    const auto r = client.set_activity(k_app, k_record);
    ASSERT_FALSE(r.ok()) << error;
    EXPECT_EQ(r.error(), error);
    EXPECT_EQ(client.connected_id(), std::nullopt) << error;
  }
  // None of these left the feature unusable: a proper client is connected to at once.
  fake.set_answer(handshake_answer::ready);
  const auto r = client.set_activity(k_app, k_record);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(client.connected_id(), k_app);
}

TEST_F(presence_test, overlapping_calls_are_serialised_and_leave_one_consistent_state) {
  fake_discord fake(socket_path());
  auto client = make_client();
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) {
        // The last thread clears at i = 0, 3, 6 and 9, giving 4 clears among 36 publishes. Either
        // call may find the session open or gone, and both must still succeed.
        const bool ok = (t == 3 && i % 3 == 0) ? client.clear().ok()
                                               : client.set_activity(k_app, k_record).ok();
        if (!ok) ++failures;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  // The last overlapping call may have been a clear, so one more publish is needed before the
  // connected id can be predicted.
  ASSERT_TRUE(client.set_activity(k_app, k_record).ok());
  EXPECT_EQ(client.connected_id(), k_app);
}

}  // namespace
}  // namespace nerith::host::discord
