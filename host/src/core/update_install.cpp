#include "update_install.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

namespace nerith::host {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view k_journal = "lib/nerith-studio/.update-journal";
constexpr std::string_view k_journal_part = ".update-journal.part";
constexpr std::string_view k_journal_header = "nerith-update-journal 1";
constexpr std::string_view k_new_suffix = ".update-new";
constexpr std::string_view k_old_suffix = ".update-old";

/// One file of a swap. The journal records the path and whether an older file was there; the
/// staged and kept names follow from the path.
struct swap_entry {
  std::string path;
  bool replaces = false;
};

fs::path beside(const fs::path& target, std::string_view suffix) {
  return target.parent_path() / ("." + target.filename().string() + std::string(suffix));
}
fs::path staged_of(const fs::path& prefix, const swap_entry& e) {
  return beside(prefix / e.path, k_new_suffix);
}
fs::path kept_of(const fs::path& prefix, const swap_entry& e) {
  return beside(prefix / e.path, k_old_suffix);
}

bool exists_here(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0;
}

std::string why_not_written(const fs::path& target, int err) {
  std::string text =
      "cannot write the update next to " + target.string() + ": " + std::strerror(err);
  // A copy under /usr belongs to the system's package manager, and only it may change it.
  if (err == EACCES || err == EPERM || err == EROFS) {
    text +=
        " (this installation is managed by the system; install the new version with its "
        "package manager)";
  }
  return text;
}

/// Flushes a folder's entries, so names created or renamed in it survive a power cut.
void sync_folder(const fs::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

void sync_folders(const fs::path& prefix, const std::vector<swap_entry>& entries) {
  std::set<fs::path> dirs;
  for (const auto& e : entries) dirs.insert((prefix / e.path).parent_path());
  for (const auto& d : dirs) sync_folder(d);
}

/// Writes `bytes` to `path` (which must not exist yet) and flushes them; 0 or an errno.
int write_flushed(const fs::path& path, std::string_view bytes, mode_t mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return errno;
  std::size_t done = 0;
  int err = 0;
  while (err == 0 && done < bytes.size()) {
    const auto n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) err = n < 0 ? errno : EIO;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
  if (err == 0 && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) ::unlink(path.c_str());
  return err;
}

/// The journal replaces itself in one rename, so a reader sees either the old or the new one.
result<unit> write_journal(const fs::path& prefix, const std::vector<swap_entry>& entries,
                           bool undoing) {
  std::string text = std::string(k_journal_header) + (undoing ? " undo" : " swap") + "\n";
  for (const auto& e : entries) text += (e.replaces ? "= " : "+ ") + e.path + "\n";
  const fs::path journal = prefix / k_journal;
  const fs::path temp = journal.parent_path() / k_journal_part;
  ::unlink(temp.c_str());
  if (const int err = write_flushed(temp, text, 0644); err != 0)
    return fail(why_not_written(journal, err));
  if (::rename(temp.c_str(), journal.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    return fail(why_not_written(journal, err));
  }
  sync_folder(journal.parent_path());
  return unit{};
}

struct journal_contents {
  bool undoing = false;
  std::vector<swap_entry> entries;
};

/// The journal, or nothing when there is none. Every path must be one of the layout's, so a
/// damaged journal can never make the recovery move anything else.
result<std::optional<journal_contents>> read_journal(const fs::path& prefix) {
  const fs::path journal = prefix / k_journal;
  std::ifstream in(journal);
  if (!in.is_open()) {
    if (!exists_here(journal)) return std::optional<journal_contents>{};
    return fail("cannot read " + journal.string());
  }
  const auto damaged = [&] {
    return fail("the unfinished update's journal is damaged: " + journal.string());
  };
  journal_contents out;
  std::string line;
  if (!std::getline(in, line)) return damaged();
  if (line == std::string(k_journal_header) + " undo") {
    out.undoing = true;
  } else if (line != std::string(k_journal_header) + " swap") {
    return damaged();
  }
  while (std::getline(in, line)) {
    if (line.size() < 3 || (line[0] != '=' && line[0] != '+') || line[1] != ' ') return damaged();
    swap_entry e{line.substr(2), line[0] == '='};
    if (!update_layout_executable(e.path)) return damaged();
    out.entries.push_back(std::move(e));
  }
  return std::optional<journal_contents>{std::move(out)};
}

/// Puts every old file back and removes every new one. Safe to repeat: the journal says "undo"
/// first, so a recovery cut off half-way is undone again rather than taken for finished.
result<unit> roll_back(const fs::path& prefix, const std::vector<swap_entry>& entries) {
  if (auto marked = write_journal(prefix, entries, true); !marked) return marked;
  bool restored = true;
  for (const auto& e : entries) {
    const fs::path target = prefix / e.path;
    const fs::path kept = kept_of(prefix, e);
    if (!e.replaces) {
      if (::unlink(target.c_str()) != 0 && errno != ENOENT) restored = false;
    } else if (exists_here(kept)) {
      // A file never replaced is still the same file under both names, and rename() leaves
      // both in place then: the second name has to go by itself.
      if (::rename(kept.c_str(), target.c_str()) == 0) {
        ::unlink(kept.c_str());
      } else {
        restored = false;
      }
    }
    ::unlink(staged_of(prefix, e).c_str());
  }
  sync_folders(prefix, entries);
  if (!restored) return fail(std::string("some files could not be put back"));
  ::unlink((prefix / k_journal).c_str());
  return unit{};
}

/// Every new file is in place: the old copies and the journal can go.
void finish(const fs::path& prefix, const std::vector<swap_entry>& entries) {
  for (const auto& e : entries) ::unlink(kept_of(prefix, e).c_str());
  sync_folders(prefix, entries);
  ::unlink((prefix / k_journal).c_str());
}

/// Removes what a staging cut off before its journal was written left behind: new files not yet
/// renamed and second names of files that were never replaced. Neither is part of any version.
void sweep_leftovers(const fs::path& prefix) {
  const auto leftover = [](const fs::path& p) {
    const std::string name = p.filename().string();
    const auto ends_with = [&](std::string_view s) {
      return name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0;
    };
    return name.front() == '.' &&
           (ends_with(k_new_suffix) || ends_with(k_old_suffix) || name == k_journal_part);
  };
  std::error_code ec;
  for (std::string_view name : {k_new_suffix, k_old_suffix}) {
    ::unlink(beside(prefix / k_update_host, name).c_str());
  }
  for (std::string_view folder : k_update_folders) {
    if (folder == "bin") continue;
    std::vector<fs::path> found;
    for (auto it = fs::recursive_directory_iterator(prefix / folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (leftover(it->path())) found.push_back(it->path());
    }
    for (const auto& p : found) ::unlink(p.c_str());
  }
}

/// The SQL and the icons are swapped first, then the cloud, then the host: a host never runs
/// against a cloud older than itself, and the host on disk changes only once everything else
/// has, which is what lets the recovery trust the host that runs it.
std::vector<const update_file*> swap_order(const std::vector<update_file>& files) {
  std::vector<const update_file*> order;
  for (const auto& f : files)
    if (f.path != k_update_cloud && f.path != k_update_host) order.push_back(&f);
  for (std::string_view last : {k_update_cloud, k_update_host}) {
    for (const auto& f : files)
      if (f.path == last) order.push_back(&f);
  }
  return order;
}

}  // namespace

result<fs::path> installation_prefix(const fs::path& executable) {
  if (executable.filename() != "nerith-studio" || executable.parent_path().filename() != "bin") {
    return fail("this copy of Nerith Studio at " + executable.string() +
                " is not an installed one; updates apply to installed copies");
  }
  return executable.parent_path().parent_path();
}

result<unit> check_update_in_place(const fs::path& prefix) {
  if (prefix.lexically_normal() == fs::path("/usr")) {
    return fail(std::string(
        "this installation under /usr is managed by the system's package manager; install the "
        "new version with it"));
  }
  std::vector<fs::path> folders;
  std::error_code ec;
  for (std::string_view folder : k_update_folders) {
    folders.push_back(prefix / folder);
    if (folder == "bin" || !fs::is_directory(prefix / folder, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(prefix / folder, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_directory(ec)) folders.push_back(it->path());
    }
  }
  for (const auto& dir : folders) {
    if (::access(dir.c_str(), W_OK) != 0 && errno != ENOENT) {
      return fail("this installation is managed by the system (" + dir.string() +
                  " is not writable); install the new version with its package manager");
    }
  }
  return unit{};
}

result<unit> install_update_layout(const fs::path& prefix, const std::vector<update_file>& files,
                                   const rename_fn& rename_file) {
  // An earlier update cut off before its end is settled first: its journal would otherwise be
  // overwritten and its old files lost.
  if (auto earlier = finish_interrupted_update(prefix); !earlier) return fail(earlier.error());

  std::vector<swap_entry> entries;
  const auto discard = [&] {
    for (const auto& e : entries) {
      ::unlink(staged_of(prefix, e).c_str());
      ::unlink(kept_of(prefix, e).c_str());
    }
  };
  for (const update_file* f : swap_order(files)) {
    const fs::path target = prefix / f->path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      discard();
      return fail(why_not_written(target, ec.value()));
    }
    swap_entry e{f->path, exists_here(target)};
    const fs::path staged = staged_of(prefix, e);
    ::unlink(staged.c_str());
    if (const int err = write_flushed(staged, f->contents, f->executable ? 0755 : 0644); err != 0) {
      discard();
      return fail(why_not_written(target, err));
    }
    entries.push_back(e);
    if (e.replaces) {
      const fs::path kept = kept_of(prefix, e);
      ::unlink(kept.c_str());
      if (::link(target.c_str(), kept.c_str()) != 0) {
        const int err = errno;
        discard();
        return fail(why_not_written(target, err));
      }
    }
  }
  // The staged files and second names must be on disk before a journal names them.
  sync_folders(prefix, entries);
  if (auto journal = write_journal(prefix, entries, false); !journal) {
    discard();
    return journal;
  }

  for (const auto& e : entries) {
    const fs::path target = prefix / e.path;
    if (rename_file(staged_of(prefix, e).c_str(), target.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      if (auto undone = roll_back(prefix, entries); !undone) {
        return fail("the update stopped half-way at " + target.string() + ": " + why + "; " +
                    undone.error() + " (the next start tries again)");
      }
      return fail("the update could not be put in place at " + target.string() + ": " + why +
                  "; the installed version is unchanged");
    }
  }
  sync_folders(prefix, entries);
  finish(prefix, entries);
  return unit{};
}

result<std::optional<std::string>> finish_interrupted_update(const fs::path& prefix) {
  auto journal = read_journal(prefix);
  if (!journal) return fail(journal.error());
  if (!journal->has_value()) {
    sweep_leftovers(prefix);
    return std::optional<std::string>{};
  }
  const journal_contents& found = journal.value().value();
  const auto& entries = found.entries;
  const bool all_in_place = std::none_of(entries.begin(), entries.end(), [&](const auto& e) {
    return exists_here(staged_of(prefix, e));
  });
  if (!found.undoing && all_in_place) {
    finish(prefix, entries);
    return std::optional<std::string>{"an interrupted update was completed"};
  }
  if (auto undone = roll_back(prefix, entries); !undone) {
    return fail("an interrupted update could not be undone: " + undone.error());
  }
  return std::optional<std::string>{
      "an interrupted update was undone; the installed version is unchanged"};
}

}  // namespace nerith::host
