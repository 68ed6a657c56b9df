#pragma once
// Installing a downloaded update into an installed copy (<prefix>/bin/nerith-studio and the rest
// of the layout in update_layout.hpp).
//
// The swap survives being cut off at any moment. Every new file is first written and flushed
// beside its target (".<name>.update-new"), every file it replaces gets a second name (a hard
// link ".<name>.update-old", so nothing is copied), and a journal naming all of them is flushed
// to lib/nerith-studio/.update-journal before the first rename. Whoever finds the journal later
// (the next start, through `finish_interrupted_update`) either completes the update, when every
// rename had gone through, or puts every old file back. The host is renamed last, so the host
// that runs that recovery is always the one the installation ends up with. Linux keeps the
// running images alive; the restarted app runs the new host and cloud, and the cloud applies
// the new migrations at start.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "result.hpp"
#include "update_layout.hpp"

namespace nerith::host {

/// The installation prefix of the running host at `executable` (<prefix>/bin/nerith-studio); an
/// error for a copy that does not live in such a layout (one started from a build folder).
result<std::filesystem::path> installation_prefix(const std::filesystem::path& executable);

/// Whether this copy may replace its own files: an error saying why not when its folders are
/// not writable, or when it lives under /usr, where the system's package manager alone keeps
/// the files (even a writer running as root must not change them behind its back).
result<unit> check_update_in_place(const std::filesystem::path& prefix);

/// How a staged file is renamed over its target; tests pass one that fails or stops on cue.
using rename_fn = std::function<int(const char* from, const char* to)>;

/// Puts `files` in place under `prefix` as described above. A failure before the renames
/// changes nothing; a rename that fails part-way puts every old file back.
result<unit> install_update_layout(const std::filesystem::path& prefix,
                                   const std::vector<update_file>& files,
                                   const rename_fn& rename_file = ::rename);

/// Settles an update that was cut off (by a crash, a kill or a power cut) before it finished:
/// completed when all its files were already in place, undone otherwise, and any files an
/// unfinished staging left behind removed. Run before anything else at start. Returns what it
/// did, for the log, or nothing when there was nothing to settle.
result<std::optional<std::string>> finish_interrupted_update(const std::filesystem::path& prefix);

}  // namespace nerith::host
