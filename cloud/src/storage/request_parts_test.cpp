/*
 * Checks the request parsers directly on literal strings, with no server, database or files
 * involved. Range headers run through a table of cases, while the multipart and MIME tests spell
 * out bodies and patterns one by one. Refused input is covered next to accepted input.
 */
#include "storage/request_parts.hpp"

#include <gtest/gtest.h>

namespace nerith::storage {
namespace {

// One row of the range table. `first` and `last` matter for partial results; the other rows fill
// them with zeros that are not compared.
struct range_case {
  const char* header;
  std::uint64_t size;
  range_kind kind;
  std::uint64_t first;
  std::uint64_t last;
};

TEST(parse_range, table) {
  const range_case cases[] = {
      {"bytes=0-9", 100, range_kind::partial, 0, 9},
      {"bytes=90-", 100, range_kind::partial, 90, 99},
      {"bytes=-10", 100, range_kind::partial, 90, 99},
      {"bytes=-500", 100, range_kind::partial, 0, 99},  // suffix longer than the object
      {"bytes=50-500", 100, range_kind::partial, 50, 99},
      {"bytes=99-99", 100, range_kind::partial, 99, 99},
      {"bytes=100-", 100, range_kind::unsatisfiable, 0, 0},
      {"bytes=0-0", 0, range_kind::unsatisfiable, 0, 0},
      {"bytes=-0", 100, range_kind::unsatisfiable, 0, 0},
      {"bytes=9-1", 100, range_kind::whole, 0, 0},  // inverted: ignored
      {"bytes=0-1,5-6", 100, range_kind::whole, 0, 0},
      {"items=0-1", 100, range_kind::whole, 0, 0},
      {"bytes=x-y", 100, range_kind::whole, 0, 0},
      {"bytes=-", 100, range_kind::whole, 0, 0},
  };
  for (const auto& c : cases) {
    const auto r = parse_range(c.header, c.size);
    EXPECT_EQ(r.kind, c.kind) << c.header;
    // Offsets are compared only when both kinds are partial, so a wrong kind is reported once
    // instead of dragging offset failures along.
    if (c.kind == range_kind::partial && r.kind == range_kind::partial) {
      EXPECT_EQ(r.range.first, c.first) << c.header;
      EXPECT_EQ(r.range.last, c.last) << c.header;
    }
  }
}

TEST(multipart, reads_file_and_fields_as_the_client_sends_them) {
  const std::string body =
      "--XyZ\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
      "--XyZ\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
      "Content-Type: image/png\r\n\r\n\x89PNG\r\n--not-a-boundary\r\n\r\n"
      "--XyZ--\r\n";
  auto ct = multipart_boundary("multipart/form-data; boundary=XyZ");
  ASSERT_TRUE(ct.has_value());
  auto r = parse_multipart(body, *ct);
  ASSERT_TRUE(r.ok()) << r.error();
  // The file holds a line that starts with two dashes but is not the delimiter, and it ends in a
  // line break of its own. Both must survive the split.
  EXPECT_EQ(r->file, "\x89PNG\r\n--not-a-boundary\r\n");
  EXPECT_EQ(r->content_type, "image/png");
  EXPECT_EQ(r->cache_control, "3600");
}

TEST(multipart, refuses_bodies_without_a_file_or_cut_short) {
  // This body is well formed and closed, but its one part is a plain field.
  EXPECT_FALSE(
      parse_multipart(
          "--b\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n1\r\n--b--", "b")
          .ok());
  // Here the part is a file by its empty name, yet no delimiter follows the data.
  EXPECT_FALSE(
      parse_multipart("--b\r\nContent-Disposition: form-data; name=\"\"\r\n\r\nabc", "b").ok());
  EXPECT_FALSE(parse_multipart("no boundary here", "b").ok());
  EXPECT_FALSE(multipart_boundary("application/json").has_value());
  // The type matches in any case, and the quoted value comes back without quotes and with its
  // space.
  EXPECT_EQ(multipart_boundary("Multipart/Form-Data; boundary=\"q r\"").value_or(""), "q r");
}

TEST(mime_allowed, matches_exact_and_wildcard_patterns) {
  const std::vector<std::string> images = {"image/*", "application/pdf"};
  EXPECT_TRUE(mime_allowed("image/png", images));
  EXPECT_TRUE(mime_allowed("IMAGE/JPEG; q=1", images));
  EXPECT_TRUE(mime_allowed("application/pdf", images));
  EXPECT_FALSE(mime_allowed("text/html", images));
  EXPECT_FALSE(mime_allowed("imagex/png", images));
  EXPECT_FALSE(mime_allowed("image", images));
  EXPECT_TRUE(mime_allowed("text/plain", {"*/*"}));
  // An empty list allows nothing, unlike a bucket that has no list at all.
  EXPECT_FALSE(mime_allowed("text/plain", {}));
}

}  // namespace
}  // namespace nerith::storage
