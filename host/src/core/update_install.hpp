#pragma once
// Installing a downloaded update. The package is a gzip-compressed tar of the app's own
// layout below its installation prefix, the same files the Debian package puts under /usr:
//   bin/nerith-studio                       the host
//   lib/nerith-studio/nerith-cloud          the local cloud
//   share/nerith-studio/sql/<name>.sql      what the cloud sets up before the migrations
//   share/nerith-studio/migrations/<name>.sql
// Every file is written beside its target first and only then renamed into place, so a package
// that cannot be written whole changes nothing. Linux keeps the running images alive; the
// restarted app runs the new host and cloud, and the cloud applies the new migrations at start.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace nerith::host {

/// Most bytes a package, or all the files inside it together, may have.
inline constexpr std::size_t k_max_update_bytes = 512u * 1024 * 1024;

/// One file of an update, by its path below the installation prefix.
struct update_file {
  std::string path;
  std::string contents;
  bool executable = false;
};

/// The files of `package`. Refuses anything outside the layout above (other paths, "..",
/// links, devices) and a package without the host or the cloud; the error names the entry.
result<std::vector<update_file>> read_update_layout(std::string_view package);

/// The installation prefix of the running host at `executable` (<prefix>/bin/nerith-studio); an
/// error for a copy that does not live in such a layout (one started from a build folder).
result<std::filesystem::path> installation_prefix(const std::filesystem::path& executable);

/// How a staged file is renamed over its target; tests pass one that fails on cue.
using rename_fn = std::function<int(const char* from, const char* to)>;

/// Puts `files` in place under `prefix`: all written (and flushed to disk) beside their targets
/// first, then renamed over them. A failure while writing, or a rename that fails part-way,
/// leaves every old file as it was.
result<unit> install_update_layout(const std::filesystem::path& prefix,
                                   const std::vector<update_file>& files,
                                   const rename_fn& rename_file = ::rename);

}  // namespace nerith::host
