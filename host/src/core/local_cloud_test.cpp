/*
 * Checks the script that hands the local cloud's settings to the page, from JSON text and from a
 * file named by the environment. Most tests strip the fixed prefix and the closing ";\n" and parse
 * what is left, so they compare values, not exact formatting.
 */
#include "local_cloud.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace nerith::host {
namespace {

constexpr std::string_view k_prefix = "window.__NERITH_LOCAL_CLOUD__ = ";

/// The value the script assigns, parsed back.
nlohmann::json assigned(const std::string& script) {
  EXPECT_EQ(script.rfind(k_prefix, 0), 0u) << script;
  EXPECT_EQ(script.substr(script.size() - 2), ";\n");
  // The final 2 is the length of ";\n", which is not part of the JSON value.
  return nlohmann::json::parse(script.substr(k_prefix.size(), script.size() - k_prefix.size() - 2));
}

TEST(local_cloud_script, passes_only_the_two_public_fields) {
  const auto v = assigned(local_cloud_script_from_json(
      R"({"url":"http://127.0.0.1:54321","anonKey":"eyJ.anon","serviceRoleKey":"secret","jwtSecret":"s"})"));
  EXPECT_EQ(v, (nlohmann::json{{"url", "http://127.0.0.1:54321"}, {"anonKey", "eyJ.anon"}}));
}

// One missing or wrongly typed field is enough to turn the whole value into null, never a
// half-filled object.
TEST(local_cloud_script, anything_unusable_becomes_null) {
  for (const char* text : {"", "not json", "[]", R"({"url":"http://x"})",
                           R"({"url":1,"anonKey":"k"})", R"({"url":"http://x","anonKey":null})"}) {
    EXPECT_TRUE(assigned(local_cloud_script_from_json(text)).is_null()) << text;
  }
}

TEST(local_cloud_script, hostile_values_cannot_escape_the_string) {
  const std::string script = local_cloud_script_from_json(
      R"({"url":"\";alert(1);//</script><script>","anonKey":"a\u2028b"})");
  // Every "<" must be written as an escape in the script text, yet parsing has to give back the
  // original value.
  EXPECT_EQ(script.find('<'), std::string::npos);
  const auto v = assigned(script);
  EXPECT_EQ(v["url"], "\";alert(1);//</script><script>");
  // Line separators are legal in JSON but end a statement in older script engines.
  EXPECT_EQ(script.find("\xe2\x80\xa8"), std::string::npos);
  EXPECT_EQ(v["anonKey"], "a\u2028b");
}

TEST(local_cloud_script, reads_the_file_named_by_the_environment) {
  char path[] = "/tmp/nerith-cloud-config-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // Only the unique name is needed, as the stream below reopens the file by path.
  close(fd);
  std::ofstream(path) << R"({"url":"http://127.0.0.1:1","anonKey":"k"})";
  setenv("NERITH_LOCAL_CLOUD_CONFIG", path, 1);
  EXPECT_EQ(assigned(local_cloud_script_from_env())["anonKey"], "k");
  setenv("NERITH_LOCAL_CLOUD_CONFIG", "/nonexistent/config.json", 1);
  EXPECT_TRUE(assigned(local_cloud_script_from_env()).is_null());
  // The variable belongs to the whole process, so clearing it also keeps it from reaching later
  // tests.
  unsetenv("NERITH_LOCAL_CLOUD_CONFIG");
  EXPECT_TRUE(assigned(local_cloud_script_from_env()).is_null());
  unlink(path);
}

}  // namespace
}  // namespace nerith::host
