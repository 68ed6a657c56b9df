#include "update_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "handle.hpp"

namespace nerith::host {
namespace {

namespace fs = std::filesystem;
using archive_ptr = handle<archive, archive_read_free>;

constexpr std::string_view k_host = "bin/nerith-studio";
constexpr std::string_view k_cloud = "lib/nerith-studio/nerith-cloud";
constexpr std::string_view k_sql_dirs[] = {"share/nerith-studio/sql/",
                                           "share/nerith-studio/migrations/"};

std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return std::string("update package is unreadable: ") + (text != nullptr ? text : "unknown error");
}

/// A plain file name of SQL: no folders, no hidden files, nothing a shell or a path could read
/// as more than a name.
bool sql_name(std::string_view name) {
  if (name.size() < 5 || name.front() == '.' || name.substr(name.size() - 4) != ".sql")
    return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

/// Whether `path` is a file of the layout, and whether it is a program.
bool in_layout(std::string_view path, bool& executable) {
  executable = path == k_host || path == k_cloud;
  if (executable) return true;
  for (std::string_view dir : k_sql_dirs) {
    if (path.substr(0, dir.size()) == dir && sql_name(path.substr(dir.size()))) return true;
  }
  return false;
}

struct staged {
  fs::path temp;
  fs::path target;
};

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

result<fs::path> write_beside(const fs::path& target, const update_file& file) {
  std::random_device rd;
  const auto temp =
      target.parent_path() / ("." + target.filename().string() + ".update-" + std::to_string(rd()));
  const mode_t mode = file.executable ? 0755 : 0644;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return fail(why_not_written(target, errno));
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < file.contents.size()) {
    const auto n = ::write(fd, file.contents.data() + done, file.contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  int err = ok ? 0 : errno;
  ok = ok && ::fchmod(fd, mode) == 0 && ::fsync(fd) == 0;
  if (!ok && err == 0) err = errno;
  ok = (::close(fd) == 0) && ok;
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(why_not_written(target, err != 0 ? err : EIO));
  }
  return temp;
}

}  // namespace

result<std::vector<update_file>> read_update_layout(std::string_view package) {
  archive_ptr a(archive_read_new());
  if (!a) return fail(std::string("out of memory"));
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), package.data(), package.size()) != ARCHIVE_OK) {
    return fail(archive_error(a.get()));
  }
  std::vector<update_file> files;
  std::size_t total = 0;
  archive_entry* entry = nullptr;
  while (true) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return fail(archive_error(a.get()));
    std::string_view path =
        archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry) : "";
    while (path.substr(0, 2) == "./") path.remove_prefix(2);
    // Folders come and go with their files; they carry nothing to install.
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    bool executable = false;
    if (!in_layout(path, executable)) {
      return fail("update package holds a file outside the app's layout: " + std::string(path));
    }
    // A link or device under a known name would make us write something else.
    if (archive_entry_filetype(entry) != AE_IFREG) {
      return fail("update package holds " + std::string(path) + " as something other than a file");
    }
    const auto size = archive_entry_size(entry);
    if (size < 0 || (executable && size == 0) ||
        static_cast<std::size_t>(size) > k_max_update_bytes - total) {
      return fail("update package holds an implausible " + std::string(path));
    }
    update_file file{std::string(path), std::string(static_cast<std::size_t>(size), '\0'),
                     executable};
    std::size_t done = 0;
    while (done < file.contents.size()) {
      const auto n =
          archive_read_data(a.get(), file.contents.data() + done, file.contents.size() - done);
      if (n < 0) return fail(archive_error(a.get()));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != file.contents.size()) return fail(std::string("update package is truncated"));
    for (const auto& earlier : files) {
      if (earlier.path == file.path) return fail("update package holds " + file.path + " twice");
    }
    total += file.contents.size();
    files.push_back(std::move(file));
  }
  for (std::string_view needed : {k_host, k_cloud}) {
    bool found = false;
    for (const auto& f : files) found = found || f.path == needed;
    if (!found) return fail("update package has no " + std::string(needed));
  }
  return files;
}

result<fs::path> installation_prefix(const fs::path& executable) {
  if (executable.filename() != "nerith-studio" || executable.parent_path().filename() != "bin") {
    return fail("this copy of Nerith Studio at " + executable.string() +
                " is not an installed one; updates apply to installed copies");
  }
  return executable.parent_path().parent_path();
}

result<unit> install_update_layout(const fs::path& prefix, const std::vector<update_file>& files,
                                   const rename_fn& rename_file) {
  std::vector<staged> ready;
  const auto undo = [&ready] {
    for (const auto& s : ready) ::unlink(s.temp.c_str());
  };
  // SQL first and the host last: whatever order the renames end in, a host never starts
  // against a cloud older than itself.
  std::vector<const update_file*> order;
  for (const auto& f : files)
    if (!f.executable) order.push_back(&f);
  for (const auto& f : files)
    if (f.executable && f.path == k_cloud) order.push_back(&f);
  for (const auto& f : files)
    if (f.executable && f.path != k_cloud) order.push_back(&f);
  for (const update_file* f : order) {
    const fs::path target = prefix / f->path;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      undo();
      return fail(why_not_written(target, ec.value()));
    }
    auto temp = write_beside(target, *f);
    if (!temp) {
      undo();
      return fail(temp.error());
    }
    ready.push_back({temp.value(), target});
  }
  // The files being replaced are kept under a second name (a hard link, so nothing is copied)
  // until every rename has gone through; a rename that fails half-way puts them all back.
  std::vector<std::optional<fs::path>> previous(ready.size());
  const auto drop_previous = [&previous] {
    for (const auto& p : previous)
      if (p) ::unlink(p->c_str());
  };
  for (std::size_t i = 0; i < ready.size(); ++i) {
    const fs::path& target = ready[i].target;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) continue;  // a new file: nothing to keep
    const fs::path kept = target.parent_path() / ("." + target.filename().string() + ".previous");
    ::unlink(kept.c_str());
    if (::link(target.c_str(), kept.c_str()) != 0) {
      const int err = errno;
      drop_previous();
      undo();
      return fail(why_not_written(target, err));
    }
    previous[i] = kept;
  }
  for (std::size_t i = 0; i < ready.size(); ++i) {
    if (rename_file(ready[i].temp.c_str(), ready[i].target.c_str()) != 0) {
      const std::string why = std::strerror(errno);
      for (std::size_t j = i; j < ready.size(); ++j) ::unlink(ready[j].temp.c_str());
      bool restored = true;
      for (std::size_t j = 0; j < i; ++j) {
        const char* target = ready[j].target.c_str();
        restored =
            (previous[j] ? ::rename(previous[j]->c_str(), target) == 0 : ::unlink(target) == 0) &&
            restored;
        previous[j].reset();
      }
      drop_previous();
      if (!restored) {
        return fail("the update stopped half-way at " + ready[i].target.string() + ": " + why +
                    "; some files could not be put back");
      }
      return fail("the update could not be put in place at " + ready[i].target.string() + ": " +
                  why + "; the installed version is unchanged");
    }
  }
  drop_previous();
  return unit{};
}

}  // namespace nerith::host
