#include "realtime/presence.hpp"

#include <gtest/gtest.h>

namespace nerith::realtime {
namespace {

using nlohmann::json;

TEST(presence_table, track_retrack_and_untrack) {
  presence_table t;
  auto d1 = t.track(1, "writer-a", {{"username", "ana"}}, "r1");
  EXPECT_EQ(d1.joins, json::parse(R"({"writer-a":{"metas":[{"username":"ana","phx_ref":"r1"}]}})"));
  EXPECT_TRUE(d1.leaves.empty());

  // Same key from a second window: two metas under one key.
  t.track(2, "writer-a", {{"username", "ana"}}, "r2");
  EXPECT_EQ(t.state()["writer-a"]["metas"].size(), 2u);

  // Re-tracking replaces the record: the old one leaves, the new one joins.
  auto d2 = t.track(1, "writer-a", {{"username", "ana2"}}, "r3");
  EXPECT_EQ(d2.leaves["writer-a"]["metas"][0]["phx_ref"], "r1");
  EXPECT_EQ(d2.joins["writer-a"]["metas"][0]["username"], "ana2");
  EXPECT_EQ(t.state()["writer-a"]["metas"].size(), 2u);

  auto d3 = t.untrack(2);
  EXPECT_EQ(d3.leaves["writer-a"]["metas"][0]["phx_ref"], "r2");
  EXPECT_TRUE(t.untrack(2).empty());
  EXPECT_FALSE(t.empty());
  t.untrack(1);
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(t.state(), json::object());
}

}  // namespace
}  // namespace nerith::realtime
