#include "update_install.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "handle.hpp"

namespace nerith::host {
namespace {

using archive_ptr = handle<archive, archive_read_free>;

std::string archive_error(archive* a) {
  const char* text = archive_error_string(a);
  return std::string("update package is unreadable: ") + (text != nullptr ? text : "unknown error");
}

}  // namespace

result<std::string> extract_update_executable(std::string_view package, std::string_view name) {
  archive_ptr a(archive_read_new());
  if (!a) return fail(std::string("out of memory"));
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_memory(a.get(), package.data(), package.size()) != ARCHIVE_OK) {
    return fail(archive_error(a.get()));
  }
  archive_entry* entry = nullptr;
  while (true) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    if (rc != ARCHIVE_OK) return fail(archive_error(a.get()));
    std::string_view path =
        archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry) : "";
    if (path.substr(0, 2) == "./") path.remove_prefix(2);
    if (path != name) continue;
    // A link or device under the executable's name would make us write something else.
    if (archive_entry_filetype(entry) != AE_IFREG) {
      return fail("update package holds " + std::string(name) + " as something other than a file");
    }
    const auto size = archive_entry_size(entry);
    if (size <= 0 || static_cast<std::size_t>(size) > k_max_update_bytes) {
      return fail("update package holds an implausible " + std::string(name));
    }
    std::string out(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
      const auto n = archive_read_data(a.get(), out.data() + done, out.size() - done);
      if (n < 0) return fail(archive_error(a.get()));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != out.size()) return fail(std::string("update package is truncated"));
    return out;
  }
  return fail("update package has no " + std::string(name));
}

result<unit> replace_executable(const std::filesystem::path& target, std::string_view contents) {
  std::random_device rd;
  const auto temp =
      target.parent_path() / ("." + target.filename().string() + ".update-" + std::to_string(rd()));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0755);
  if (fd < 0)
    return fail("cannot write the update next to " + target.string() + ": " + std::strerror(errno));
  std::size_t done = 0;
  bool ok = true;
  while (ok && done < contents.size()) {
    const auto n = ::write(fd, contents.data() + done, contents.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  const std::string why = ok ? "" : std::strerror(errno);
  ok = ok && ::fchmod(fd, 0755) == 0 && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), target.c_str()) != 0) {
    const std::string err = why.empty() ? std::strerror(errno) : why;
    ::unlink(temp.c_str());
    return fail("cannot install the update at " + target.string() + ": " + err);
  }
  return unit{};
}

}  // namespace nerith::host
