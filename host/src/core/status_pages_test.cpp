/*
 * Checks the failure page and the escaping by searching the produced HTML for fragments, so
 * changes to layout or style do not break the tests.
 */
#include "status_pages.hpp"

#include <gtest/gtest.h>

namespace nerith::host {
namespace {

TEST(status_pages, the_failure_screen_names_what_why_and_where) {
  // The detail mixes line breaks, a tag and an ampersand, so one sample covers both plain and
  // escaped text.
  const cloud_failure f{"The local cloud did not start",
                        "nerith-cloud exited with status 1\n\nFATAL <script>alert(1)</script> & co",
                        "/home/ana/.local/share/nerith-studio/logs/cloud.log"};
  const std::string html = failure_page_html("Nerith Studio", f);
  EXPECT_NE(html.find(">The local cloud did not start</h1>"), std::string::npos);
  EXPECT_NE(html.find("exited with status 1"), std::string::npos);
  EXPECT_NE(html.find("/home/ana/.local/share/nerith-studio/logs/cloud.log"), std::string::npos);
  // A log line is text, never markup.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; co"), std::string::npos);
}

TEST(status_pages, no_log_no_log_line) {
  // The empty braces give a default path, which is the case that leaves the log paragraph out.
  const std::string html =
      failure_page_html("Nerith Studio", {"Nerith Studio is already running", "x", {}});
  EXPECT_EQ(html.find("id=\"log\""), std::string::npos);
}

TEST(status_pages, escape_html_covers_text_and_attributes) {
  EXPECT_EQ(escape_html(R"(<a href="x" title='y'>&</a>)"),
            "&lt;a href=&quot;x&quot; title=&#39;y&#39;&gt;&amp;&lt;/a&gt;");
  // Non-ASCII letters must come through byte for byte.
  EXPECT_EQ(escape_html("plain ünïcode"), "plain ünïcode");
}

}  // namespace
}  // namespace nerith::host
