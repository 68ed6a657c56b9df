// The interface this build actually embeds: the brand images must be real PNGs under their own
// paths. A missing one is not an error the page would show: the SPA fallback answers any unknown
// path with the page, so an <img> or the window icon silently goes blank.
#include "embedded_assets.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "app_config.hpp"
#include "asset_table.hpp"

namespace nerith::host {
namespace {

constexpr std::string_view k_png_signature("\x89PNG\r\n\x1a\n", 8);

struct png_size {
  std::uint32_t width = 0, height = 0;
};

/// Width and height from the PNG header chunk, which always comes first.
png_size png_dimensions(const std::string& png) {
  if (png.size() < 24 || png.compare(12, 4, "IHDR") != 0) return {};
  auto be32 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
    return v;
  };
  return {be32(16), be32(20)};
}

struct brand_image {
  const char* path;
  std::uint32_t min_size;  // the largest it is shown at, in device pixels
};

void PrintTo(const brand_image& image, std::ostream* out) {
  *out << image.path;
}

class embedded_brand_image : public testing::TestWithParam<brand_image> {};

TEST_P(embedded_brand_image, is_served_as_a_png_not_the_page) {
  const auto& image = GetParam();
  asset_table table(embedded_assets());
  asset_server server(table, [] { return std::string(); });
  ASSERT_NE(table.find(image.path), nullptr) << image.path << " is not embedded";

  const auto r = server.respond(std::string(k_origin) + image.path);
  ASSERT_TRUE(r.ok()) << image.path << ": " << r.error().message;
  EXPECT_EQ(r->content_type, "image/png") << image.path;
  ASSERT_EQ(r->body.rfind(k_png_signature, 0), 0u) << image.path << " is not a PNG";
  const auto size = png_dimensions(r->body);
  EXPECT_EQ(size.width, size.height) << image.path << " is not square";
  EXPECT_GE(size.width, image.min_size) << image.path << " would be blurry where it is shown";
}

// Logos: 72 CSS px on the sign-in cover, 56 in the variant picker, at twice the density on a
// HiDPI screen. The favicon: a browser tab's 16 px, at twice the density.
INSTANTIATE_TEST_SUITE_P(brand, embedded_brand_image,
                         testing::Values(brand_image{"/favicon.png", 32},
                                         brand_image{"/nerith-logo-normal.png", 144},
                                         brand_image{"/nerith-logo-carbon.png", 144},
                                         brand_image{"/nerith-logo-invertido.png", 144},
                                         brand_image{"/nerith-logo-marmol.png", 144}),
                         [](const testing::TestParamInfo<brand_image>& info) {
                           std::string name;
                           for (const char* c = info.param.path + 1; *c != '\0' && *c != '.'; ++c)
                             name += (*c == '-') ? '_' : *c;
                           return name;
                         });

TEST(embedded_window_icons, every_configured_icon_is_an_embedded_png) {
  const app_config config = build_app_config();
  asset_table table(embedded_assets());
  ASSERT_FALSE(config.window_icons.empty());
  for (const auto& path : config.window_icons) {
    EXPECT_NE(table.find(path), nullptr) << path;
    EXPECT_TRUE(path.ends_with(".png")) << path << ": the window icon loader reads PNG only";
  }
}

}  // namespace
}  // namespace nerith::host
