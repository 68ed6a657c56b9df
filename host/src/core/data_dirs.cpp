/*
 * Works out the host's folders from the environment as plain path arithmetic, without creating any
 * of them. NERITH_HOST_DATA_DIR wins, then XDG_DATA_HOME, then HOME, and the system's temporary
 * folder stands in when none of them holds an absolute path.
 */
#include "data_dirs.hpp"

#include <cstdlib>

namespace nerith::host {
namespace {
std::filesystem::path env_path(const char* name) {
  const char* v = std::getenv(name);
  // Relative values of the XDG variables are invalid by their own rules and are ignored.
  if (v == nullptr || *v == '\0' || v[0] != '/') return {};
  return v;
}
}  // namespace

data_dirs resolve_data_dirs() {
  std::filesystem::path root = env_path("NERITH_HOST_DATA_DIR");
  std::filesystem::path local_cloud = root.empty() ? root : root / "local-cloud";
  if (root.empty()) {
    std::filesystem::path base = env_path("XDG_DATA_HOME");
    if (base.empty()) {
      const auto home = env_path("HOME");
      base = (home.empty() ? std::filesystem::temp_directory_path() : home) / ".local" / "share";
    }
    root = base / "nerith-studio" / "host";
    local_cloud = base / "nerith-studio";
  }
  root = root.lexically_normal();
  // Normalising is purely textual, so /a/../b becomes /b without links being consulted.
  return {root, root / "data", root / "cache", root / "files", local_cloud.lexically_normal()};
}

}  // namespace nerith::host
