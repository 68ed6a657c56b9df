/*
 * Decides which files an update may consist of, packs an installed tree into a gzipped tar held in
 * memory, and reads such a package back into a list of files. The k_layout table settles both
 * whether a path belongs and whether it is executable; the reader, the packer and the installer's
 * journal check all ask it through update_layout_executable. Reading checks an entry's path, type
 * and size before its contents are loaded, while packing lists and checks the whole tree before it
 * writes anything. Both count the unpacked bytes against k_max_update_bytes and insist on the host
 * and the cloud.
 */
#include "update_layout.hpp"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "handle.hpp"

namespace nerith::host {
namespace {

namespace fs = std::filesystem;
using read_archive_ptr = handle<archive, archive_read_free>;
using write_archive_ptr = handle<archive, archive_write_free>;
using entry_ptr = handle<archive_entry, archive_entry_free>;

/// One rule of the layout. A segment "*" stands for one plain name, "*.sql" for one plain name
/// ending in ".sql"; every other segment is literal.
struct layout_rule {
  std::string_view pattern;
  // Chooses mode 0755 or 0644 when packing and installing; the reader also refuses an empty file
  // where this is true.
  bool executable;
};

// The first matching rule wins. A new rule also needs its folder in k_update_folders, or the
// packer will not list the file. The last pattern takes "icons/variants/dark/icon.icns" but not
// "icons/variants/icon.icns", as "*" must fill a segment of its own.
constexpr layout_rule k_layout[] = {
    {k_update_host, true},
    {k_update_cloud, true},
    {"share/nerith-studio/sql/*.sql", false},
    {"share/nerith-studio/migrations/*.sql", false},
    {"share/nerith-studio/icons/icon.icns", false},
    {"share/nerith-studio/icons/variants/*/icon.icns", false},
};

/// A plain file or folder name: no separators, nothing hidden (the installer's own staging and
/// journal files are hidden, so they can never pass for part of the layout), nothing a shell or
/// a path could read as more than a name.
bool plain_name(std::string_view name) {
  // The leading dot test also refuses "." and "..", which the character test below would let
  // through.
  if (name.empty() || name.front() == '.') return false;
  // Spelled-out ASCII ranges keep the result independent of the locale and refuse spaces,
  // backslashes and the bytes of non-ASCII letters.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

bool segment_matches(std::string_view pattern, std::string_view name) {
  if (pattern.empty() || pattern.front() != '*') return pattern == name;
  const std::string_view suffix = pattern.substr(1);
  // The length test comes before the subtraction, which would wrap for a shorter name. For "*.sql"
  // the suffix is ".sql", so "001_first.sql" passes; for "*" it is empty and any plain name does.
  return plain_name(name) && name.size() > suffix.size() &&
         name.substr(name.size() - suffix.size()) == suffix;
}

// Compares one segment at a time, so a "*" never reaches across a slash.
bool path_matches(std::string_view pattern, std::string_view path) {
  while (true) {
    const auto p_end = pattern.find('/');
    const auto s_end = path.find('/');
    if (!segment_matches(pattern.substr(0, p_end), path.substr(0, s_end))) return false;
    // At least one side is on its last segment here, so the two positions are equal only when both
    // are; a longer path or a longer pattern fails.
    if (p_end == std::string_view::npos || s_end == std::string_view::npos) return p_end == s_end;
    pattern.remove_prefix(p_end + 1);
    path.remove_prefix(s_end + 1);
  }
}

// The text belongs to the archive and may be null, so it is copied into the result while the
// handle is still alive.
std::string archive_error(archive* a, std::string_view what) {
  const char* text = archive_error_string(a);
  return std::string(what) + (text != nullptr ? text : "unknown error");
}

// Write callback for libarchive: `out` is the string given to archive_write_open, and returning
// the full size reports the whole block as taken.
la_ssize_t append_to_string(archive*, void* out, const void* data, std::size_t size) {
  static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // An empty file is not an error; only a failed open or a read error is.
  if (in.bad() || !in.is_open()) return fail("cannot read " + path.string());
  return bytes;
}

}  // namespace

// Callers must tell nothing from false: nothing means the path is outside the layout, false means
// a layout file that is not executable.
std::optional<bool> update_layout_executable(std::string_view path) {
  for (const auto& rule : k_layout) {
    if (path_matches(rule.pattern, path)) return rule.executable;
  }
  return std::nullopt;
}

result<std::vector<update_file>> read_update_layout(std::string_view package) {
  read_archive_ptr a(archive_read_new());
  if (!a) return fail(std::string("out of memory"));
  // Only gzip and tar are enabled, so libarchive does not recognise a package in another archive
  // format.
  archive_read_support_filter_gzip(a.get());
  archive_read_support_format_tar(a.get());
  const std::string_view unreadable = "update package is unreadable: ";
  if (archive_read_open_memory(a.get(), package.data(), package.size()) != ARCHIVE_OK) {
    return fail(archive_error(a.get(), unreadable));
  }
  std::vector<update_file> files;
  std::size_t total = 0;
  archive_entry* entry = nullptr;
  while (true) {
    const int rc = archive_read_next_header(a.get(), &entry);
    if (rc == ARCHIVE_EOF) break;
    // Warnings count as failures too: anything other than ARCHIVE_OK ends the reading.
    if (rc != ARCHIVE_OK) return fail(archive_error(a.get(), unreadable));
    // A missing name becomes an empty path, which matches no rule. Leading "./" is stripped, so
    // "./bin/nerith-studio" is looked up as "bin/nerith-studio".
    std::string_view path =
        archive_entry_pathname(entry) != nullptr ? archive_entry_pathname(entry) : "";
    while (path.substr(0, 2) == "./") path.remove_prefix(2);
    // Folders come and go with their files; they carry nothing to install.
    if (archive_entry_filetype(entry) == AE_IFDIR) continue;
    const auto executable = update_layout_executable(path);
    if (!executable) {
      return fail("update package holds a file outside the app's layout: " + std::string(path));
    }
    // A link or device under a known name would make us write something else.
    if (archive_entry_filetype(entry) != AE_IFREG) {
      return fail("update package holds " + std::string(path) + " as something other than a file");
    }
    const auto size = archive_entry_size(entry);
    // The negative case is tested before the cast, and total never exceeds the limit, so the
    // subtraction cannot wrap. With 10 bytes left, an entry declaring 11 is refused before memory
    // is set aside for it.
    if (size < 0 || (*executable && size == 0) ||
        static_cast<std::size_t>(size) > k_max_update_bytes - total) {
      return fail("update package holds an implausible " + std::string(path));
    }
    update_file file{std::string(path), std::string(static_cast<std::size_t>(size), '\0'),
                     *executable};
    std::size_t done = 0;
    // A read may return less than asked for, so it repeats until the declared size is reached; 0
    // means the data ended early.
    while (done < file.contents.size()) {
      const auto n =
          archive_read_data(a.get(), file.contents.data() + done, file.contents.size() - done);
      if (n < 0) return fail(archive_error(a.get(), unreadable));
      if (n == 0) break;
      done += static_cast<std::size_t>(n);
    }
    if (done != file.contents.size()) return fail(std::string("update package is truncated"));
    // Two entries with one path would share a single staged name in the installer. The "./" is
    // already gone, so "./x" and "x" count as the same.
    for (const auto& earlier : files) {
      if (earlier.path == file.path) return fail("update package holds " + file.path + " twice");
    }
    total += file.contents.size();
    files.push_back(std::move(file));
  }
  for (std::string_view needed : {k_update_host, k_update_cloud}) {
    const bool found =
        std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.path == needed; });
    if (!found) return fail("update package has no " + std::string(needed));
  }
  return files;
}

result<std::string> pack_update_layout(const fs::path& prefix) {
  // Everything in the app's folders, whether or not the layout knows it: an unknown file is
  // exactly what must stop the packaging.
  std::vector<std::string> paths;
  std::error_code ec;
  for (std::string_view folder : k_update_folders) {
    // Of bin/ only the host's own file is the app's; the rest belongs to whoever put it there.
    if (folder == "bin") {
      // symlink_status() does not follow links, so a linked host is listed here and then refused
      // below as not a plain file.
      if (fs::exists(fs::symlink_status(prefix / k_update_host, ec)))
        paths.emplace_back(k_update_host);
      continue;
    }
    const fs::path dir = prefix / folder;
    // A folder may be absent; only the host and the cloud are required, further down.
    if (!fs::is_directory(dir, ec)) continue;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      // A link to a folder counts as a link here, so it is listed and refused later, not skipped
      // as a folder.
      const auto type = it->symlink_status(ec).type();
      if (ec) break;
      if (type == fs::file_type::directory) continue;
      paths.push_back(it->path().lexically_relative(prefix).generic_string());
    }
    // A failed step ends the loop like a normal end would; without this check a half-listed tree
    // would be packed.
    if (ec) return fail("cannot list " + dir.string() + ": " + ec.message());
  }
  for (const auto& rel : paths) {
    if (!update_layout_executable(rel)) return fail("not part of the update layout: " + rel);
    if (!fs::is_regular_file(fs::symlink_status(prefix / rel, ec)))
      return fail(rel + " is not a plain file");
  }
  for (std::string_view needed : {k_update_host, k_update_cloud}) {
    if (std::find(paths.begin(), paths.end(), needed) == paths.end())
      return fail("the installation to pack has no " + std::string(needed));
  }
  // Sorted, with fixed owners and modes, so one staged tree always packs to the same files.
  std::sort(paths.begin(), paths.end());

  // Declared before the archive handle so that it outlives it: freeing an archive that is still
  // open can write its last blocks through the callback.
  std::string out;
  write_archive_ptr a(archive_write_new());
  if (!a) return fail(std::string("out of memory"));
  const std::string_view unwritable = "cannot write the update package: ";
  if (archive_write_add_filter_gzip(a.get()) != ARCHIVE_OK ||
      archive_write_set_format_pax_restricted(a.get()) != ARCHIVE_OK ||
      archive_write_open(a.get(), &out, nullptr, append_to_string, nullptr) != ARCHIVE_OK) {
    return fail(archive_error(a.get(), unwritable));
  }
  std::size_t total = 0;
  for (const auto& rel : paths) {
    auto bytes = read_file(prefix / rel);
    if (!bytes) return fail(bytes.error());
    // The same limit on the same unpacked sizes as in read_update_layout, so the reader does not
    // refuse the result for its total.
    total += bytes->size();
    if (total > k_max_update_bytes)
      return fail(std::string("the update package would be too large"));
    entry_ptr e(archive_entry_new());
    archive_entry_set_pathname(e.get(), rel.c_str());
    archive_entry_set_filetype(e.get(), AE_IFREG);
    // The optional holds a value here, because the loop above has refused any path without a rule.
    archive_entry_set_perm(e.get(), *update_layout_executable(rel) ? 0755 : 0644);
    archive_entry_set_uid(e.get(), 0);
    archive_entry_set_gid(e.get(), 0);
    // Tar stores the size ahead of the data, so it is taken from the bytes already read and
    // matches what follows.
    archive_entry_set_size(e.get(), static_cast<la_int64_t>(bytes->size()));
    if (archive_write_header(a.get(), e.get()) != ARCHIVE_OK ||
        archive_write_data(a.get(), bytes->data(), bytes->size()) !=
            static_cast<la_ssize_t>(bytes->size())) {
      return fail(archive_error(a.get(), unwritable));
    }
  }
  // Closing writes the end of the tar and the rest of the gzip stream into `out`, so the package
  // is complete only after it.
  if (archive_write_close(a.get()) != ARCHIVE_OK) return fail(archive_error(a.get(), unwritable));
  return out;
}

}  // namespace nerith::host
