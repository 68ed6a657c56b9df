#include "navigation_guard.hpp"

#include <gtest/gtest.h>

namespace nerith::host {
namespace {

struct guard_case {
  const char* uri;
  bool leaves;
};

TEST(navigation_guard, stops_only_loads_that_leave_the_application) {
  const guard_case cases[] = {
      // The start of our own first load, before WebKit has the address: never stopped.
      {"", false},
      {"nerith://localhost", false},
      {"nerith://localhost/", false},
      {"nerith://localhost/index.html", false},
      {"nerith://localhost/project/7?tab=board", false},
      {"about:blank", false},
      {"https://example.test/", true},
      {"http://127.0.0.1:54321/auth/v1/verify", true},
      {"file:///etc/passwd", true},
      // Look-alike hosts are somewhere else.
      {"nerith://localhost.example.test/", true},
      {"nerith://localhostile/", true},
      {"nerith://other/index.html", true},
  };
  for (const auto& c : cases) EXPECT_EQ(leaves_application(c.uri), c.leaves) << c.uri;
}

}  // namespace
}  // namespace nerith::host
