/*
 * Runs the option parser on argument lists built in the code and checks the fields or the error
 * text that come back. The cases cover a full command line, refused ones, and flags taking
 * precedence over the environment.
 */
#include "server/options.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace nerith::server {
namespace {

TEST(options, reads_the_documented_command_line) {
  auto o = parse_options({"--data", "/tmp/d", "--port", "0", "--pg", "host=x", "--sql", "cloud/sql",
                          "--migrations", "supabase/migrations", "--rate-limit-token", "5",
                          "--rate-limit-burst", "2"});
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o->data_dir, "/tmp/d");
  EXPECT_EQ(o->port, 0);
  EXPECT_EQ(o->pg_conninfo, "host=x");
  EXPECT_EQ(o->sql_dir, "cloud/sql");
  EXPECT_EQ(o->migrations_dir, "supabase/migrations");
  EXPECT_EQ(o->rate_token, 5);
  EXPECT_EQ(o->rate_burst, 2);
  // No sign-up flag was given, so the default must survive. This also needs
  // NERITH_RATE_LIMIT_SIGNUP to be unset where the tests run.
  EXPECT_EQ(o->rate_signup, 30);
}

TEST(options, refuses_bad_command_lines_naming_the_flag) {
  // Each case pairs a command line with the flag its error must name. The last one ends before the
  // value of `--data`.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--pg", "x"}, "--data"},
      {{"--data", "d"}, "--pg"},
      {{"--data", "d", "--pg", "x", "--port", "70000"}, "--port"},
      {{"--data", "d", "--pg", "x", "--port", "12x"}, "--port"},
      {{"--data", "d", "--pg", "x", "--rate-limit-token", "-1"}, "--rate-limit-token"},
      {{"--data", "d", "--pg", "x", "--rate-limit-bogus", "1"}, "--rate-limit-bogus"},
      {{"--data", "d", "--pg", "x", "--frobnicate", "1"}, "--frobnicate"},
      {{"--data"}, "--data"},
  };
  for (const auto& [args, flag] : cases) {
    auto o = parse_options(args);
    ASSERT_FALSE(o.ok()) << flag;
    EXPECT_NE(o.error().find(flag), std::string::npos) << o.error();
  }
}

TEST(options, environment_sets_limits_and_flags_override_it) {
  ::setenv("NERITH_RATE_LIMIT_SIGNUP", "7", 1);
  ::setenv("NERITH_RATE_LIMIT_TOKEN", "9", 1);
  // The environment is read during this call, so the variables are cleared before the assertions,
  // where an early return would leave them set for other tests.
  auto o = parse_options({"--data", "d", "--pg", "x", "--rate-limit-token", "0"});
  ::unsetenv("NERITH_RATE_LIMIT_SIGNUP");
  ::unsetenv("NERITH_RATE_LIMIT_TOKEN");
  ASSERT_TRUE(o.ok()) << o.error();
  EXPECT_EQ(o->rate_signup, 7);
  // The flag's 0 must beat the 9 from the environment; zero is a real value, not a missing one.
  EXPECT_EQ(o->rate_token, 0);
}

}  // namespace
}  // namespace nerith::server
