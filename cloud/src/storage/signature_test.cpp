// Picture signatures: what a picture bucket lets in, and what is shown in place.
#include "storage/signature.hpp"

#include <gtest/gtest.h>

namespace nerith::storage {
namespace {

using namespace std::string_literals;

// The s suffix counts the embedded zero bytes, which construction from a plain literal would cut
// off. The picture samples are just headers, long enough for the sniffer but not decodable.
const std::string png = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s;
const std::string jpeg = "\xff\xd8\xff\xe0\0\x10JFIF\0"s;
const std::string gif = "GIF89a\x01\0\x01\0\x80\0\0"s;
const std::string webp = "RIFF\x24\0\0\0WEBPVP8 "s;
// Exactly 14 bytes, the shortest input taken as BMP.
const std::string bmp = "BM\x46\0\0\0\0\0\0\0\x36\0\0\0"s;
const std::string tiff = "II*\0\x08\0\0\0"s;
const std::string icon = "\0\0\1\0\1\0\x10\x10"s;
// The literal is split because f is a hex digit and would join the \x1c escape. That byte gives a
// box of 28 bytes, the whole string.
const std::string avif =
    "\0\0\0\x1c"
    "ftypavif\0\0\0\0avifmif1miaf"s;
const std::string heic =
    "\0\0\0\x18"
    "ftypheic\0\0\0\0mif1heic"s;
const std::string html = "<!doctype html><script>alert(1)</script>";
const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>";

TEST(picture_signature, each_format_is_recognised_by_its_bytes) {
  const std::pair<std::string, picture_format> cases[] = {
      {png, picture_format::png},   {jpeg, picture_format::jpeg}, {gif, picture_format::gif},
      {webp, picture_format::webp}, {bmp, picture_format::bmp},   {tiff, picture_format::tiff},
      {icon, picture_format::icon}, {avif, picture_format::avif}, {heic, picture_format::heic},
  };
  for (const auto& [bytes, format] : cases) {
    EXPECT_EQ(sniff_picture(bytes), format) << bytes;
  }
}

// The WAVE sample is 16 bytes, so it passes the length test and fails on the tag at offset 8. The
// ftyp sample is a complete 24-byte box whose brands, mp42, isom and mp42, are not accepted ones.
// The icon header fails because bytes 4 and 5 are both zero.
TEST(picture_signature, near_misses_are_not_pictures) {
  for (const std::string& bytes : {
           html, svg, std::string(),
           "\x89PNG"s,                 // cut short
           "RIFF\x24\0\0\0WAVEfmt "s,  // a RIFF file that is sound
           "GIF90a"s,                  // no such GIF version
           "\0\0\0\x18"
           "ftypmp42\0\0\0\0isommp42"s,  // a video, not a picture
           "\0\0\1\0\0\0"s,              // an icon header with no images
       }) {
    EXPECT_EQ(sniff_picture(bytes), std::nullopt) << bytes;
  }
}

TEST(picture_signature, declared_type_must_match_the_bytes) {
  struct row {
    const char* mime;
    std::string bytes;
    bool accepted;
  };
  const row rows[] = {
      {"image/png", png, true},
      {"image/jpeg", jpeg, true},
      {"image/jpg", jpeg, true},
      {"image/gif", gif, true},
      {"image/webp", webp, true},
      {"image/avif", avif, true},
      {"image/heic", heic, true},
      {"image/png", html, false},  // a page dressed as a picture
      {"image/png", jpeg, false},  // a real picture of another type
      {"image/webp", gif, false},
      {"image/svg+xml", svg, false},  // can carry scripts: never
                                      // checked, never taken
      {"image/x-unknown", png, false},
  };
  // The image/svg+xml and image/x-unknown rows fail at the type lookup, before the bytes are
  // looked at, so real PNG bytes do not help the latter.
  for (const auto& r : rows) {
    const auto why = picture_mismatch(r.mime, r.bytes);
    EXPECT_EQ(!why.has_value(), r.accepted) << r.mime << ": " << why.value_or("");
  }
  // The wording is pinned for unrecognised bytes and for another format. value() throws if the
  // file was accepted, which also fails the test.
  EXPECT_EQ(picture_mismatch("image/png", html).value(),
            "the file was declared as image/png but its contents are not a picture");
  EXPECT_EQ(picture_mismatch("image/png", gif).value(),
            "the file was declared as image/png but its contents are a GIF picture");
}

// Each pattern must start with image/, so a single other entry is enough for false.
TEST(picture_signature, picture_buckets_take_pictures_only) {
  EXPECT_TRUE(is_picture_bucket({"image/*"}));
  EXPECT_TRUE(is_picture_bucket({"image/png", "image/jpeg"}));
  EXPECT_FALSE(is_picture_bucket({}));
  EXPECT_FALSE(is_picture_bucket({"image/*", "application/pdf"}));
  EXPECT_FALSE(is_picture_bucket({"*/*"}));
}

// image/svg+xml has the image/ prefix yet is refused, because the answer comes from the type
// table.
TEST(picture_signature, only_checkable_pictures_are_served_in_place) {
  EXPECT_TRUE(served_inline("image/png"));
  EXPECT_TRUE(served_inline("image/webp"));
  EXPECT_FALSE(served_inline("image/svg+xml"));
  EXPECT_FALSE(served_inline("text/html"));
  EXPECT_FALSE(served_inline("application/pdf"));
  EXPECT_FALSE(served_inline("application/octet-stream"));
}

}  // namespace
}  // namespace nerith::storage
