#pragma once
// Script the host adds to every page it shows.
#include <string_view>

namespace nerith::host {

/// Name of the message channel the bridge posts to (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view k_bridge_channel = "nerithHost";

/// Defines `window.__NERITH_HOST__` ({invoke(cmd, args) -> Promise, listen(event, cb) ->
/// unlisten}) and hands web, mail and phone links meant for a new window to the system instead
/// of navigating the application's one window.
std::string_view bridge_script();

}  // namespace nerith::host
