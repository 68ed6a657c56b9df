/*
 * Exercises the path from request address to expanded body, plus the compression and content-type
 * helpers it depends on. A small fixture compresses a few files and exposes them as table entries;
 * a table of addresses then runs through a real asset_server. Separate tests cover an empty table
 * and an entry whose recorded size is wrong.
 */
#include "asset_table.hpp"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "brotli_codec.hpp"
#include "mime_types.hpp"

namespace nerith::host {
namespace {

/// A few files packed the way the build packs them.
class asset_fixture {
 public:
  // Files are added in byte order, as the table's search needs: the space in "a b.css" sorts
  // before the 'p' of "app.js". The entries are built only after the last add, because growing the
  // vectors can move the strings and would leave the stored views and pointers dangling.
  asset_fixture() {
    add("/assets/a b.css", "body{}");
    add("/assets/app.js", "console.log('app')");
    add("/favicon.png", std::string("\x89PNG\r\n\x1a\n", 8));
    add("/index.html", "<!doctype html><div id=root></div>");
    for (std::size_t i = 0; i < m_packed.size(); ++i) {
      m_entries.push_back({m_paths[i], reinterpret_cast<const unsigned char*>(m_packed[i].data()),
                           m_packed[i].size(), m_raw[i].size()});
    }
  }
  // The entries point into the fixture's own strings, so it has to outlive the table built from
  // them.
  std::span<const embedded_asset> entries() const { return m_entries; }

 private:
  void add(std::string path, std::string raw) {
    m_paths.push_back(std::move(path));
    m_packed.push_back(brotli_compress(raw).value());
    m_raw.push_back(std::move(raw));
  }
  std::vector<std::string> m_paths, m_packed, m_raw;
  std::vector<embedded_asset> m_entries;
};

// For a refusal only the status is compared, so the last two fields are left empty in those rows.
struct serve_case {
  const char* uri;
  int status;  // 200 or the refusal's status
  const char* content_type;
  const char* body_start;
};

class asset_server_test : public testing::TestWithParam<serve_case> {};

TEST_P(asset_server_test, answers_by_path) {
  const auto& c = GetParam();
  asset_fixture fixture;
  asset_table table(fixture.entries());
  asset_server server(table, [] { return std::string("window.__NERITH_LOCAL_CLOUD__ = null;\n"); });
  const auto r = server.respond(c.uri);
  if (c.status != 200) {
    ASSERT_FALSE(r.ok()) << c.uri;
    EXPECT_EQ(r.error().status, c.status) << c.uri;
    return;
  }
  ASSERT_TRUE(r.ok()) << c.uri << ": " << r.error().message;
  EXPECT_EQ(r->content_type, c.content_type) << c.uri;
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r->body.rfind(c.body_start, 0), 0u) << c.uri << " gave " << r->body;
}

// Scheme and host match in either case, and a query or fragment is cut off before the lookup. In
// "/assets/./x/../app.js" the dot is dropped and "x" is removed again by "..", leaving
// "/assets/app.js". The refusals include a host that merely begins with "localhost" and a ".."
// written as percent escapes.
INSTANTIATE_TEST_SUITE_P(
    cases, asset_server_test,
    testing::Values(
        serve_case{"nerith://localhost/index.html", 200, "text/html; charset=utf-8", "<!doctype"},
        serve_case{"nerith://localhost/", 200, "text/html; charset=utf-8", "<!doctype"},
        serve_case{"nerith://localhost", 200, "text/html; charset=utf-8", "<!doctype"},
        serve_case{"NERITH://LOCALHOST/assets/app.js", 200, "text/javascript; charset=utf-8",
                   "console"},
        serve_case{"nerith://localhost/assets/app.js?v=2#top", 200,
                   "text/javascript; charset=utf-8", "console"},
        serve_case{"nerith://localhost/assets/a%20b.css", 200, "text/css; charset=utf-8", "body"},
        serve_case{"nerith://localhost/assets/./x/../app.js", 200, "text/javascript; charset=utf-8",
                   "console"},
        serve_case{"nerith://localhost/favicon.png", 200, "image/png", "\x89PNG"},
        // A route of the interface is answered with the page, which then routes itself.
        serve_case{"nerith://localhost/project/42", 200, "text/html; charset=utf-8", "<!doctype"},
        serve_case{"nerith://localhost/assets/missing.js", 200, "text/html; charset=utf-8",
                   "<!doctype"},
        serve_case{"nerith://localhost/local-cloud.js", 200, "text/javascript; charset=utf-8",
                   "window.__NERITH_LOCAL_CLOUD__"},
        // Anything that is not our origin, or tries to climb out of it.
        serve_case{"https://localhost/index.html", 400, "", ""},
        serve_case{"nerith://evil.example/index.html", 400, "", ""},
        serve_case{"nerith://localhost.evil/index.html", 400, "", ""},
        serve_case{"nerith:/index.html", 400, "", ""},
        serve_case{"nerith://localhost/../etc/passwd", 400, "", ""},
        serve_case{"nerith://localhost/assets/%2e%2e/%2e%2e/x", 400, "", ""},
        serve_case{"nerith://localhost/assets%2Fapp.js", 400, "", ""},
        serve_case{"nerith://localhost/a%00b", 400, "", ""},
        serve_case{"nerith://localhost/a%zz", 400, "", ""}));

// With no entries the fallback to the page fails as well, so even an unknown route ends in a 500
// and not in an empty page.
TEST(asset_server, a_build_without_the_page_fails_loudly) {
  asset_table empty({});
  asset_server server(empty, [] { return std::string(); });
  const auto r = server.respond("nerith://localhost/anything");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 500);
}

// The compressed data itself is intact; only the recorded expanded size is wrong, 99 where
// "<html>" has 6 bytes. The mismatch must be reported, since the content cannot be trusted to be
// complete.
TEST(asset_server, a_corrupt_entry_is_an_error_not_a_torn_file) {
  const std::string packed = brotli_compress("<html>").value();
  const embedded_asset bad[] = {
      {"/index.html", reinterpret_cast<const unsigned char*>(packed.data()), packed.size(), 99}};
  asset_table table(bad);
  asset_server server(table, [] { return std::string(); });
  const auto r = server.respond("nerith://localhost/index.html");
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().status, 500);
}

TEST(brotli_codec, round_trips_binary_and_empty_content) {
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::string noise(200000, '\0');
  for (auto& ch : noise) ch = static_cast<char>(rng());
  // Three extremes: noise that hardly compresses, nothing at all, and one letter repeated 100000
  // times, which shrinks to very little.
  for (const std::string& raw : {noise, std::string(), std::string(100000, 'a')}) {
    const auto packed = brotli_compress(raw);
    ASSERT_TRUE(packed.ok());
    const auto back = brotli_decompress(packed.value(), raw.size());
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value(), raw);
  }
  EXPECT_FALSE(brotli_decompress("not brotli at all", 10).ok());
}

// Only the part after the last dot of the file name counts, in either case. A ".js" in a folder
// name is ignored, ".tar.gz" is looked up as "gz", and an unlisted, empty or absent extension
// gives the generic type.
TEST(content_types, follow_the_extension) {
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/index-abc.js", "text/javascript; charset=utf-8"},
      {"/assets/index-abc.css", "text/css; charset=utf-8"},
      {"/assets/cardo-latin-400-normal.woff2", "font/woff2"},
      {"/assets/cardo-latin-400-normal.woff", "font/woff"},
      {"/nerith-logo-normal.PNG", "image/png"},
      {"/x.svg", "image/svg+xml"},
      {"/data.json", "application/json"},
      {"/README", "application/octet-stream"},
      {"/archive.tar.gz", "application/octet-stream"},
      {"/dir.js/file", "application/octet-stream"},
      {"/trailing.", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(content_type_for(path), type) << path;
}

TEST(asset_table, finds_exact_paths_only) {
  asset_fixture fixture;
  asset_table table(fixture.entries());
  EXPECT_NE(table.find("/assets/app.js"), nullptr);
  // The search for "/assets/app" lands on "/assets/app.js", the first entry not below it, so only
  // the final equality check turns this into a miss.
  EXPECT_EQ(table.find("/assets/app"), nullptr);
  EXPECT_EQ(table.find("assets/app.js"), nullptr);
  EXPECT_EQ(table.size(), 4u);
}

}  // namespace
}  // namespace nerith::host
