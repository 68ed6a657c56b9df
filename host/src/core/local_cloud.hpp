#pragma once
// The page learns the local cloud's address from a tiny script the host serves beside it.
#include <string>
#include <string_view>

namespace nerith::host {

/// `window.__NERITH_LOCAL_CLOUD__ = {"url":..,"anonKey":..};` built from the cloud's public
/// config text; only those two fields pass, and anything unreadable yields `null`.
std::string local_cloud_script_from_json(std::string_view config_text);

/// The same, reading the file named by NERITH_LOCAL_CLOUD_CONFIG (unset or unreadable: `null`).
std::string local_cloud_script_from_env();

}  // namespace nerith::host
