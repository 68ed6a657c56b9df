/*
 * Exercises command_table::dispatch from the outside: the fixture registers small handlers, sends
 * calls as window "main", and checks both the answer and what the handlers saw. Handlers leave
 * their traces in the fixture, with m_calls counting runs, m_last_args holding the latest
 * arguments and m_later keeping an unanswered reply. Refusals are therefore proved twice, by the
 * error text and by a count that stays at zero.
 */
#include "command_table.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

#include "discord/presence.hpp"
#include "discord/worker.hpp"
#include "own_commands.hpp"

namespace nerith::host {
namespace {

/// Collects answers so a test can see how many arrived and what they were.
struct answers {
  std::vector<call_result> got;
  reply_fn sink() {
    // The callback holds a pointer to this object, so the object must outlive every reply made
    // through it.
    return [this](call_result r) { got.push_back(std::move(r)); };
  }
  const call_result& only() const {
    EXPECT_EQ(got.size(), 1u);
    return got.front();
  }
};

class dispatch_test : public testing::Test {
 protected:
  dispatch_test() : m_permissions(default_permissions("main")) {
    m_table.add_sync("window:set_size", [this](const json& args) -> call_result {
      ++m_calls;
      m_last_args = args;
      return json(nullptr);
    });
    m_table.add_sync("window:title",
                     [](const json&) -> call_result { return json("Nerith Studio"); });
    m_table.add_sync("window:center", [](const json&) -> call_result {
      throw std::runtime_error("display went away");
    });
    m_table.add("dialog:ask", [this](const json&, reply_fn reply) { m_later = std::move(reply); });
    m_table.add_sync("fs:write_file", [this](const json&) -> call_result {
      ++m_calls;
      return json(nullptr);
    });
    // Registered but not granted: the table must still refuse it.
    m_table.add_sync("window:minimize", [this](const json&) -> call_result {
      ++m_calls;
      return json(nullptr);
    });
    // Tasks meant for the main thread run inline here, as there is no event loop to post them to.
    register_own_commands(m_table,
                          {[](std::function<void()> task) { task(); }, m_presence, m_worker});
  }

  // Suits only handlers that answer before dispatch returns. The answer is returned by value
  // because `a` is gone once this function ends.
  call_result call(std::string_view name, std::string_view args) {
    answers a;
    m_table.dispatch(m_permissions, "main", name, args, a.sink());
    return a.only();
  }

  permission_table m_permissions;
  discord::presence_client m_presence;
  discord::serial_worker m_worker;
  command_table m_table;
  int m_calls = 0;
  json m_last_args;
  reply_fn m_later;
};

TEST_F(dispatch_test, a_granted_call_reaches_its_handler_with_its_arguments) {
  const auto r = call("window:set_size", R"({"width":1280,"height":720})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(m_calls, 1);
  EXPECT_EQ(m_last_args["width"], 1280);
  // Empty argument text is accepted and stands for no arguments.
  EXPECT_EQ(call("window:title", "").value(), "Nerith Studio");
}

TEST_F(dispatch_test, refusals_and_bad_input_never_reach_a_handler) {
  // One byte over the limit before the JSON around it is added, so the finished text is certainly
  // too large.
  const std::string big(k_max_call_bytes + 1, ' ');
  const std::pair<const char*, std::string> cases[] = {
      {"window:minimize", "operation not permitted: window:minimize"},
      {"not_a_command", "operation not permitted: not_a_command"},
  };
  for (const auto& [name, error] : cases) {
    const auto r = call(name, "{}");
    ASSERT_FALSE(r.ok()) << name;
    EXPECT_EQ(r.error(), error);
  }
  EXPECT_EQ(call("window:set_size", "{not json").error(),
            "arguments of window:set_size are not valid JSON");
  EXPECT_EQ(call("window:set_size", "[1,2]").error(),
            "arguments of window:set_size must be one object of named fields");
  const auto too_big = call("window:set_size", "{\"pad\":\"" + big + "\"}");
  ASSERT_FALSE(too_big.ok());
  EXPECT_NE(too_big.error().find("too large"), std::string::npos) << too_big.error();
  // Both window:set_size and window:minimize would have raised the counter, so zero shows that no
  // refused call got through.
  EXPECT_EQ(m_calls, 0);
}

TEST_F(dispatch_test, file_writes_may_carry_more_than_ordinary_calls) {
  // 2 MiB of payload is twice the ordinary limit yet far below the 90 MiB allowed for writes.
  const std::string payload(k_max_call_bytes * 2, 'A');
  EXPECT_TRUE(call("fs:write_file", "{\"pad\":\"" + payload + "\"}").ok());
  EXPECT_EQ(m_calls, 1);
}

TEST_F(dispatch_test, an_own_command_not_built_in_is_refused_by_name) {
  const auto r = call("set_app_icon_variant", "{}");
  ASSERT_FALSE(r.ok());
  // The name passes the permission check but has no handler, hence a different error from
  // not_a_command, which is stopped at the permission check.
  EXPECT_EQ(r.error(), "command not available in this build: set_app_icon_variant");
}

TEST_F(dispatch_test, a_throwing_handler_becomes_an_error_answer) {
  const auto r = call("window:center", "");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "window:center failed: display went away");
}

TEST_F(dispatch_test, an_answer_may_come_later_and_only_once) {
  answers a;
  m_table.dispatch(m_permissions, "main", "dialog:ask", "{}", a.sink());
  EXPECT_TRUE(a.got.empty());
  // Calling an empty std::function would throw, so the test stops here if the handler never stored
  // its reply.
  ASSERT_TRUE(m_later);
  m_later(json(true));
  // The second answer must be dropped: the count stays at one and the first value, true, is kept.
  m_later(json(false));
  ASSERT_EQ(a.got.size(), 1u);
  EXPECT_EQ(a.got.front().value(), true);
}

}  // namespace
}  // namespace nerith::host
