#pragma once
// Script the host adds to every page it shows.
#include <string>
#include <string_view>

namespace nerith::host {

/// Name of the message channel the bridge posts to (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view k_bridge_channel = "nerithHost";

/// A fresh random token for one run of the host.
std::string make_bridge_token();

/// Defines `window.__NERITH_HOST__` ({invoke(cmd, args) -> Promise, listen(event, cb) ->
/// unlisten}) and hands web, mail and phone links meant for a new window to the system instead
/// of navigating the application's one window.
///
/// Message channels are visible to every frame, including embedded third-party players, but this
/// script runs in the top frame only; every call carries `token`, kept inside the script's
/// closure, and the host ignores calls without it.
std::string bridge_script(std::string_view token);

}  // namespace nerith::host
