#pragma once
// Where the host keeps the web view's storage and caches.
#include <filesystem>

namespace nerith::host {

/// The host's own folders: web view data (local storage) and caches.
struct data_dirs {
  std::filesystem::path root;
  std::filesystem::path data;
  std::filesystem::path cache;
  std::filesystem::path files;  // what the page's file operations may reach
  /// Where the app's own local cloud keeps its database and secrets: the same folder
  /// `./nerith run` uses, so a writer's library is one whichever way the app was started.
  std::filesystem::path local_cloud;
};

/// NERITH_HOST_DATA_DIR when set (tests give each launch its own), else
/// $XDG_DATA_HOME/nerith-studio/host, else ~/.local/share/nerith-studio/host. The local cloud
/// lives in the folder above (or in <NERITH_HOST_DATA_DIR>/local-cloud).
data_dirs resolve_data_dirs();

}  // namespace nerith::host
