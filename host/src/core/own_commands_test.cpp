/*
 * Drives the Discord commands from the page's side of the bridge down to a socket. Each call goes
 * through the command table with the shipped grants, and its answer waits in a queue until the
 * test thread takes it out, which also proves on which thread it arrives. A fake Discord in a
 * temporary runtime folder records the frames, so a test can compare them with what the page sent.
 * The connection, worker and queue are shared by the calls of one test and built anew for the
 * next.
 */
#include "own_commands.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "discord/presence.hpp"
#include "discord/testing/fake_discord.hpp"
#include "discord/worker.hpp"

namespace nerith::host {
namespace {

using discord::testing::fake_discord;

/// Stands in for the window's main loop: tasks posted from the worker wait here until the
/// test thread runs them, as the loop would on its next turn.
class main_loop {
 public:
  void post(std::function<void()> task) {
    {
      std::lock_guard g(m_mutex);
      m_tasks.push_back(std::move(task));
    }
    // Notifies after the lock is released, so the woken thread does not at once block on m_mutex.
    m_ready.notify_all();
  }
  /// Runs the next posted task on this thread; false if none ever came (a hang guard).
  bool run_one() {
    std::function<void()> task;
    {
      std::unique_lock g(m_mutex);
      // The predicate is tested before sleeping too, so a task posted before this wait is not
      // missed.
      if (!m_ready.wait_for(g, std::chrono::seconds(20), [&] { return !m_tasks.empty(); })) {
        return false;
      }
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    // Runs with the mutex released: a task that posts another one would otherwise lock m_mutex
    // twice on one thread.
    task();
    return true;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_ready;
  std::deque<std::function<void()>> m_tasks;
};

class own_commands_test : public ::testing::Test {
 protected:
  own_commands_test() : m_permissions(default_permissions("main")) {
    ::setenv("XDG_RUNTIME_DIR", m_runtime.path().c_str(), 1);
    ::unsetenv("SNAPTEMP");
    register_own_commands(m_table, {[this](std::function<void()> t) { m_loop.post(std::move(t)); },
                                    m_presence, m_worker});
  }

  /// Dispatches as the bridge does and returns the answer once the "main loop" delivers it.
  call_result call(std::string_view name, std::string_view args) {
    std::vector<call_result> got;
    std::thread::id answered_on;
    m_table.dispatch(m_permissions, "main", name, args, [&](call_result r) {
      answered_on = std::this_thread::get_id();
      got.push_back(std::move(r));
    });
    // An answer given inside dispatch is already in `got`; waiting for a posted task then would
    // run into the time limit.
    if (got.empty()) {
      EXPECT_TRUE(m_loop.run_one()) << name << " never answered";
    }
    EXPECT_EQ(got.size(), 1u) << name;
    EXPECT_EQ(answered_on, std::this_thread::get_id()) << "answer delivered off the main thread";
    return got.empty() ? call_result(fail(std::string("no answer"))) : std::move(got.front());
  }

  // Destruction runs in reverse order: the table goes first, then the worker, while the connection
  // and the queue that its tasks refer to still exist.
  discord::testing::temp_folder m_runtime;
  permission_table m_permissions;
  main_loop m_loop;
  discord::presence_client m_presence;
  discord::serial_worker m_worker;
  command_table m_table;
};

TEST_F(own_commands_test, the_page_publishes_and_clears_through_the_bridge) {
  fake_discord fake(m_runtime.path() / "discord-ipc-0");
  const auto connected = call("discord_presence_connect", R"({"clientId":"42"})");
  ASSERT_TRUE(connected.ok()) << connected.error();
  EXPECT_TRUE(connected.value().is_null());
  const auto published = call("discord_presence_set_activity",
                              R"({"clientId":"42","activity":{"details":"Nerith Studio",)"
                              R"("state":null,"largeImage":"nerith","largeText":null,)"
                              R"("startTimestamp":null,"buttons":null}})");
  ASSERT_TRUE(published.ok()) << published.error();
  ASSERT_TRUE(call("discord_presence_clear", "").ok());
  ASSERT_TRUE(fake.wait_for_frames(4));
  const auto frames = fake.frames();
  EXPECT_EQ(fake.connections(), 1);
  // Null fields are left out rather than sent as null, and largeImage moves to assets.large_image.
  EXPECT_EQ(json::parse(frames[1].payload)["args"]["activity"],
            json::parse(R"({"details":"Nerith Studio","assets":{"large_image":"nerith"}})"));
  EXPECT_EQ(json::parse(frames[2].payload)["args"]["activity"], nullptr);
  EXPECT_EQ(frames[3].opcode, 2u);
}

TEST_F(own_commands_test, bad_arguments_and_failures_come_back_as_error_texts) {
  const std::pair<const char*, const char*> rows[] = {
      {R"({"clientId":7})", "argument 'clientId' must be text or null"},
      {R"({})", "missing_discord_client_id"},
      {R"({"clientId":"  "})", "missing_discord_client_id"},
  };
  for (const auto& [args, error] : rows) {
    const auto r = call("discord_presence_connect", args);
    ASSERT_FALSE(r.ok()) << args;
    EXPECT_EQ(r.error(), error);
  }
  EXPECT_EQ(call("discord_presence_set_activity", R"({"clientId":"42"})").error(),
            "activity must be an object");
  // No fake listens in this test, so even a valid, empty activity ends at the pipe search.
  EXPECT_EQ(call("discord_presence_set_activity", R"({"clientId":"42","activity":{}})").error(),
            "find_pipe: could not find pipe");
  EXPECT_TRUE(call("discord_presence_clear", "{}").ok());
}

}  // namespace
}  // namespace nerith::host
