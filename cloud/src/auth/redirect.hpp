#pragma once
// Where an e-mail link may send a browser after it signed the writer in. The tokens travel
// in the address, so only our own pages may receive them.
#include <string>
#include <string_view>

namespace nerith::auth {

/// True for the cloud's own origin, http://127.0.0.1:<any port>, http://localhost:<any port>
/// and the desktop window's nerith://localhost. Anything else (other hosts, look-alike
/// hosts such as 127.0.0.1.example.com, user-info tricks) is refused.
bool redirect_allowed(std::string_view url, std::string_view own_origin);

/// The first allowed of `requested` and `origin_hint`, else `fallback`.
std::string choose_redirect(std::string_view requested, std::string_view origin_hint,
                            std::string_view own_origin, std::string_view fallback);

}  // namespace nerith::auth
