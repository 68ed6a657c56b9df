/*
 * Checks the router without a network or a database. A fake authenticator knows a few tokens, and
 * tiny modules echo what reached them, so one body string shows both the stripped path and the
 * caller. The fixture tests use the blocking handle(), which returns its answer; the last test
 * mounts a loop handler, passes an io_context and a callback, and must run that loop before it
 * looks at the answer. In both setups the authenticator has to outlive the router, which keeps
 * only a reference.
 */
#include "server/router.hpp"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <nlohmann/json.hpp>
#include <optional>

namespace nerith::server {
namespace {

using common::http_request;
using common::http_response;

// Accepts "anon-key" and "user-token"; everything else is a bad token.
class fake_authenticator : public common::authenticator {
 public:
  // Both refusals are plain strings, so the text is all the router has to tell an expired token
  // from a forged one; the tests below expect PGRST303 for the first and PGRST301 for the second.
  common::result<common::auth_context, std::string> from_token(
      const std::string& t) const override {
    if (t == "anon-key") return common::auth_context{"anon", "", R"({"role":"anon"})"};
    if (t == "user-token")
      return common::auth_context{"authenticated", "u1", R"({"role":"authenticated"})"};
    if (t == "old-token") return common::fail(std::string("JWT expired"));
    return common::fail(std::string("invalid JWT: signature is invalid"));
  }
};

// Names are compared exactly, case included, and the first match wins. A missing header reads as
// an empty string, so the checks below look for non-empty values.
std::string header(const http_response& r, const std::string& name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return "";
}

class router_fixture : public ::testing::Test {
 protected:
  router_fixture() : m_router(m_authn) {
    auto echo = [](const http_request& req, const common::auth_context& who) {
      http_response r;
      // Four fields in a fixed order: a GET of /rest/v1/t with only the anon key gives
      // "/t||anon|", where the gaps are the empty query and the empty user id.
      r.body = req.path + "|" + req.query + "|" + who.role + "|" + who.user_id;
      return r;
    };
    m_router.mount("/rest/v1", echo, error_style::rest, 100);
    // No key is required here, so a request without credentials reaches the module as anon. The
    // larger limit lets the body_limit test tell which mount was chosen.
    m_router.mount("/storage/v1", echo, error_style::storage, 1000, false);
    m_router.mount(
        "/auth/v1",
        [](const http_request& req) {
          return http_response{200, {}, "auth" + req.path};
        },
        error_style::auth, 100);
    // The return type has to be spelled out: a lambda that only throws would deduce void, which
    // does not convert to plain_handler.
    m_router.mount(
        "/boom", [](const http_request&) -> http_response { throw std::runtime_error("broken"); },
        error_style::plain, 100);
  }
  http_request request(std::string method, std::string path,
                       std::map<std::string, std::string> headers = {}) {
    http_request r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.headers = std::move(headers);
    return r;
  }
  // Declared before m_router because members are built in this order and destroyed in reverse, and
  // the router refers to the authenticator.
  fake_authenticator m_authn;
  router m_router;
};

TEST_F(router_fixture, strips_the_prefix_and_passes_the_caller) {
  // Both credentials are valid and name different callers, so the body shows that the Bearer token
  // wins over the apikey.
  auto req = request("GET", "/rest/v1/projects",
                     {{"apikey", "anon-key"}, {"authorization", "Bearer user-token"}});
  req.query = "select=*";
  const auto r = m_router.handle(req);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "/projects|select=*|authenticated|u1");
}

TEST_F(router_fixture, uses_the_apikey_when_no_bearer_came) {
  const auto r = m_router.handle(request("GET", "/rest/v1/t", {{"apikey", "anon-key"}}));
  EXPECT_EQ(r.body, "/t||anon|");
}

TEST_F(router_fixture, matches_whole_path_segments_only) {
  EXPECT_EQ(m_router.handle(request("GET", "/rest/v1x/t", {{"apikey", "anon-key"}})).status, 404);
  EXPECT_EQ(m_router.handle(request("GET", "/nowhere")).status, 404);
  // A request for the bare prefix reaches the module as "/", not as an empty path.
  EXPECT_EQ(m_router.handle(request("GET", "/auth/v1")).body, "auth/");
}

TEST_F(router_fixture, answers_credential_failures_in_each_modules_shape) {
  struct expectation {
    std::string path;
    std::map<std::string, std::string> headers;
    int status;
    const char* code;
  };
  // The storage row shows that an optional key does not excuse a bad one: a token that came is
  // still checked.
  const expectation cases[] = {
      {"/rest/v1/t", {}, 401, "PGRST302"},
      {"/rest/v1/t", {{"authorization", "Bearer forged"}}, 401, "PGRST301"},
      {"/rest/v1/t", {{"authorization", "Bearer old-token"}}, 401, "PGRST303"},
      {"/storage/v1/object/b/x", {{"authorization", "Bearer forged"}}, 403, "InvalidJWT"},
  };
  for (const auto& c : cases) {
    const auto r = m_router.handle(request("GET", c.path, c.headers));
    EXPECT_EQ(r.status, c.status) << c.path << " " << c.code;
    const auto body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["code"], c.code);
    if (c.path.rfind("/rest", 0) == 0) {
      EXPECT_TRUE(body.contains("details") && body.contains("hint")) << r.body;
    } else {
      EXPECT_EQ(body["statusCode"], "403");
    }
  }
  // Public storage files are fetched by <img> tags, which send no key.
  EXPECT_EQ(m_router.handle(request("GET", "/storage/v1/object/public/b/x")).body,
            "/object/public/b/x||anon|");
}

TEST_F(router_fixture, answers_preflights_and_adds_cors_for_any_origin) {
  // Sent without a key although the mount requires one: browsers put no credentials on a
  // preflight, so it has to be answered before the caller is established.
  auto pre =
      m_router.handle(request("OPTIONS", "/rest/v1/t",
                              {{"origin", "nerith://localhost"},
                               {"access-control-request-headers", "apikey, x-client-info"}}));
  EXPECT_EQ(pre.status, 204);
  EXPECT_EQ(header(pre, "Access-Control-Allow-Origin"), "nerith://localhost");
  EXPECT_EQ(header(pre, "Access-Control-Allow-Headers"), "apikey, x-client-info");
  EXPECT_NE(header(pre, "Access-Control-Allow-Methods").find("PATCH"), std::string::npos);

  // No key again, so this is a 401 answer. It needs the CORS headers too, or the browser would
  // hide the refusal from the page's script.
  auto r = m_router.handle(request("GET", "/rest/v1/t", {{"origin", "http://127.0.0.1:1420"}}));
  EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "http://127.0.0.1:1420");
  const auto exposed = header(r, "Access-Control-Expose-Headers");
  for (const char* h : {"Content-Range", "X-Supabase-Api-Version", "Location"}) {
    EXPECT_NE(exposed.find(h), std::string::npos) << h;
  }
}

TEST_F(router_fixture, limits_bodies_per_module_with_its_error_shape) {
  EXPECT_EQ(m_router.body_limit("/rest/v1/t?select=*"), 100u);
  EXPECT_EQ(m_router.body_limit("/storage/v1/object/b/x"), 1000u);
  const auto r = m_router.too_large(request("POST", "/storage/v1/object/b/x"));
  EXPECT_EQ(r.status, 413);
  EXPECT_EQ(nlohmann::json::parse(r.body)["code"], "EntityTooLarge");
  EXPECT_EQ(m_router.too_large(request("POST", "/auth/v1/signup")).status, 413);
}

TEST_F(router_fixture, a_throwing_module_costs_one_request) {
  const auto r = m_router.handle(request("GET", "/boom"));
  EXPECT_EQ(r.status, 500);
  EXPECT_NE(r.body.find("broken"), std::string::npos);
  EXPECT_EQ(m_router.handle(request("GET", "/auth/v1/health")).status, 200);
}

}  // namespace
}  // namespace nerith::server

namespace nerith::server {
namespace {

// Modules mounted on the event loop answer through a handler; the router must give them the
// same caller, refusals, path and CORS headers as the blocking ones, and never run them for
// a request it refuses.
TEST(router_on_loop, answers_through_the_loop_as_a_blocking_module_would) {
  fake_authenticator authn;
  router r(authn);
  int calls = 0;
  r.mount("/rest/v1",
          loop_handler([&](const http_request& req, const common::auth_context& who,
                           boost::asio::io_context& loop, answer_handler done) {
            ++calls;
            if (req.path == "/boom") throw std::runtime_error("broken");
            // The handler has returned by the time this runs, so done and the text are captured by
            // value; a reference to req could dangle.
            boost::asio::post(loop, [done, body = req.path + "|" + who.role + "|" + who.user_id] {
              done(http_response{200, {}, body});
            });
          }),
          error_style::rest, 100);
  r.mount(
      "/auth/v1",
      [](const http_request& req) {
        return http_response{200, {}, "auth" + req.path};
      },
      error_style::auth, 100);

  struct row {
    const char* name;
    std::string method, path, token;
    int status;
    std::string body_part;
    // Counts the loop module alone, which is why the blocking module row expects 0 together with a
    // 200.
    int module_calls;
  };
  const std::vector<row> rows = {
      {"signed-in caller", "GET", "/rest/v1/chapters", "user-token", 200,
       "/chapters|authenticated|u1", 1},
      {"no key", "GET", "/rest/v1/chapters", "", 401, "PGRST302", 0},
      {"expired token", "GET", "/rest/v1/chapters", "old-token", 401, "PGRST303", 0},
      {"forged token", "GET", "/rest/v1/chapters", "forged", 401, "PGRST301", 0},
      {"module fault", "GET", "/rest/v1/boom", "anon-key", 500, "internal error: broken", 1},
      {"blocking module", "POST", "/auth/v1/token", "", 200, "auth/token", 0},
      {"preflight", "OPTIONS", "/rest/v1/chapters", "", 204, "", 0},
  };
  for (const auto& c : rows) {
    // Each row gets a new loop: once run() has returned for lack of work the context is stopped,
    // and another run() would return at once without a restart().
    boost::asio::io_context loop(1);
    calls = 0;
    http_request req;
    req.method = c.method;
    req.path = c.path;
    req.headers["origin"] = "nerith://localhost";
    if (!c.token.empty()) req.headers["authorization"] = "Bearer " + c.token;
    EXPECT_EQ(r.blocks(req), c.path.starts_with("/auth/") && c.method != "OPTIONS") << c.name;
    std::optional<http_response> got;
    r.handle(req, loop, [&](http_response res) { got = std::move(res); });
    // An answer posted to the loop arrives here. run() returns once no work is left, so a lost
    // answer shows up as an empty optional and not as a hang.
    loop.run();
    ASSERT_TRUE(got.has_value()) << c.name;
    EXPECT_EQ(got->status, c.status) << c.name;
    EXPECT_NE(got->body.find(c.body_part), std::string::npos) << c.name << ": " << got->body;
    EXPECT_EQ(header(*got, "Access-Control-Allow-Origin"), "nerith://localhost") << c.name;
    EXPECT_EQ(calls, c.module_calls) << c.name;
  }
}

}  // namespace
}  // namespace nerith::server
