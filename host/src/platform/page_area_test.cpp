/*
 * Checks that the two size conversions undo each other: a page plus its chrome gives the expected
 * window, and taking the chrome off that window gives the page back. A separate test covers a
 * window smaller than its chrome, where no round trip is possible.
 */
#include "platform/page_area.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace nerith::host {
namespace {

struct page_case {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  size_px page;
  size_px chrome;
  size_px window;
};

void PrintTo(const page_case& c, std::ostream* os) {
  *os << c.name;
}

class page_area : public ::testing::TestWithParam<page_case> {};

// Each size the page asks for becomes a window that reports that same size back.
TEST_P(page_area, window_and_page_agree) {
  const auto& c = GetParam();
  const size_px window = window_for_page(c.page, c.chrome);
  EXPECT_EQ(window.width, c.window.width);
  EXPECT_EQ(window.height, c.window.height);
  const size_px back = page_in_window(window, c.chrome);
  EXPECT_EQ(back.width, c.page.width);
  EXPECT_EQ(back.height, c.page.height);
}

INSTANTIATE_TEST_SUITE_P(
    sizes, page_area,
    ::testing::Values(page_case{"hd_under_a_menu_bar", {1280, 720}, {0, 27}, {1280, 747}},
                      page_case{"wider_preset", {1600, 900}, {0, 27}, {1600, 927}},
                      page_case{"no_chrome", {800, 600}, {0, 0}, {800, 600}},
                      page_case{"chrome_at_the_side", {900, 640}, {12, 30}, {912, 670}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(page_area_squeezed, a_window_smaller_than_its_chrome_leaves_no_page) {
  // The height works out as 20 - 27 = -7 and is raised to 0; the width loses nothing and stays
  // 300.
  const size_px page = page_in_window({300, 20}, {0, 27});
  EXPECT_EQ(page.width, 300);
  EXPECT_EQ(page.height, 0);
}

}  // namespace
}  // namespace nerith::host
