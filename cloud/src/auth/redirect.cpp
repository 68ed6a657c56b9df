/*
 * Decides which addresses may receive sign-in tokens by comparing parsed scheme and authority
 * instead of matching prefixes of the address. The candidate and the cloud's own origin go through
 * the same splitter, so both are compared in lower case. Path, query and fragment do not influence
 * the answer.
 */
#include "auth/redirect.hpp"

#include <algorithm>
#include <cctype>

namespace nerith::auth {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Splits "scheme://authority..." and returns scheme and authority (host[:port]).
bool split_origin(std::string_view url, std::string& scheme, std::string& authority) {
  const auto sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  scheme = lower(url.substr(0, sep));
  std::string_view rest = url.substr(sep + 3);
  // With no path, query or fragment, end is npos and substr takes the whole rest.
  const auto end = rest.find_first_of("/?#");
  authority = lower(rest.substr(0, end));
  // Backslashes and user-info ("http://127.0.0.1@evil.test") are how allow-lists get fooled.
  return authority.find_first_of("@\\ \t\r\n") == std::string::npos && !authority.empty();
}

bool port_ok(std::string_view port) {
  return !port.empty() && port.size() <= 5 &&
         std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool loopback_authority(const std::string& authority) {
  for (std::string_view host : {"127.0.0.1", "localhost"}) {
    if (authority == host) return true;
    if (authority.size() > host.size() + 1 && authority.compare(0, host.size(), host) == 0 &&
        authority[host.size()] == ':' &&
        port_ok(std::string_view(authority).substr(host.size() + 1))) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool redirect_allowed(std::string_view url, std::string_view own_origin) {
  std::string scheme, authority;
  if (!split_origin(url, scheme, authority)) return false;
  std::string own_scheme, own_authority;
  if (split_origin(own_origin, own_scheme, own_authority) && scheme == own_scheme &&
      authority == own_authority) {
    return true;
  }
  if (scheme == "nerith") return authority == "localhost";
  if (scheme == "http") return loopback_authority(authority);
  return false;
}

std::string choose_redirect(std::string_view requested, std::string_view origin_hint,
                            std::string_view own_origin, std::string_view fallback) {
  if (!requested.empty() && redirect_allowed(requested, own_origin)) return std::string(requested);
  if (!origin_hint.empty() && redirect_allowed(origin_hint, own_origin)) {
    return std::string(origin_hint);
  }
  // The fallback is returned unchecked, so it has to come from configuration and not from the
  // request.
  return std::string(fallback);
}

}  // namespace nerith::auth
