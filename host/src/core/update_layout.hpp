#pragma once
// The files an update carries, by their path below the installation prefix, and the package that
// holds them. This table is the only description of that layout: the packaging script hands its
// staged tree to `pack_update_layout` (through the nerith_update_pack tool), which refuses any
// file the table does not name, and the installer reads packages with `read_update_layout`
// against the same table. A file added to the package therefore either gets a rule here or
// stops the packaging, instead of producing updates every installed copy refuses.
//   bin/nerith-studio                                  the host
//   lib/nerith-studio/nerith-cloud                     the local cloud
//   share/nerith-studio/sql/<name>.sql                 what the cloud sets up before the migrations
//   share/nerith-studio/migrations/<name>.sql
//   share/nerith-studio/icons/icon.icns                the window icon sets
//   share/nerith-studio/icons/variants/<name>/icon.icns
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace nerith::host {

/// Most bytes a package, or all the files inside it together, may have.
inline constexpr std::size_t k_max_update_bytes = 512u * 1024 * 1024;

/// Layout paths of the two programs; every package carries both.
inline constexpr std::string_view k_update_host = "bin/nerith-studio";
inline constexpr std::string_view k_update_cloud = "lib/nerith-studio/nerith-cloud";

/// One file of an update, by its path below the installation prefix.
struct update_file {
  std::string path;
  std::string contents;
  bool executable = false;
};

/// Whether `path` (relative, '/'-separated) is a file of the layout: nothing when it is not,
/// else whether it is a program (installed 0755) rather than data (0644).
std::optional<bool> update_layout_executable(std::string_view path);

/// The folders below the prefix that hold the layout's files: the host's own file in the first,
/// everything in the others. Nothing else below the prefix is the app's to change.
inline constexpr std::string_view k_update_folders[] = {"bin", "lib/nerith-studio",
                                                        "share/nerith-studio"};

/// The files of `package`. Refuses anything outside the layout (other paths, "..", links,
/// devices) and a package without the host or the cloud; the error names the entry.
result<std::vector<update_file>> read_update_layout(std::string_view package);

/// The update package (a gzip-compressed tar) of the installation staged under `prefix`: every
/// file below bin/nerith-studio, lib/nerith-studio/ and share/nerith-studio/. A file there the
/// layout does not name, a link, or a missing program is an error naming it.
result<std::string> pack_update_layout(const std::filesystem::path& prefix);

}  // namespace nerith::host
