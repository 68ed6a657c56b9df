#pragma once
// The page area and the window around it. Window sizes are asked for and reported as the size of
// the page (the web view), which is what the interface lays out in; on a desktop where the menu
// bar lives inside the window, the window's content is the page plus that bar. These two
// conversions keep "set the size" and "what is the size" in agreement.
#include <algorithm>

#include "platform/desktop_services.hpp"

namespace nerith::host {

/// The window content that gives the page `page`, given what the window stacks around it.
constexpr size_px window_for_page(size_px page, size_px chrome) {
  return {page.width + chrome.width, page.height + chrome.height};
}

/// The page's share of a window content of `window`. A window squeezed below its own chrome (it
/// can be, while the window system settles a resize) leaves the page nothing, never less.
constexpr size_px page_in_window(size_px window, size_px chrome) {
  return {std::max(0, window.width - chrome.width), std::max(0, window.height - chrome.height)};
}

}  // namespace nerith::host
