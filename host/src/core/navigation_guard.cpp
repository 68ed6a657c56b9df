/*
 * Sorts addresses by text prefix into those that stay in the application and those that leave it.
 */
#include "navigation_guard.hpp"

#include "asset_table.hpp"

namespace nerith::host {

bool on_application_origin(std::string_view uri) {
  if (uri == k_origin) return true;
  return uri.size() > k_origin.size() && uri.substr(0, k_origin.size()) == k_origin &&
         uri[k_origin.size()] == '/';
}

bool leaves_application(std::string_view uri) {
  if (uri.empty() || on_application_origin(uri)) return false;
  return uri.substr(0, 6) != "about:";
}

}  // namespace nerith::host
