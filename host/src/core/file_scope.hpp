#pragma once
// The file-system facility reaches the application's own folders and the files the user chose
// in a save dialog, nothing else.
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace nerith::host {

class file_scope {
 public:
  explicit file_scope(std::vector<std::filesystem::path> roots);

  /// Remembers a file the user picked; from now on it may be written.
  void allow_picked_file(const std::filesystem::path& path);

  /// The normalised path when `requested` lies inside a root or is a picked file; otherwise a
  /// refusal naming the path. Relative paths, `..` escapes and symbolic links leading out of
  /// the scope are refused.
  result<std::filesystem::path> check(std::string_view requested) const;

 private:
  bool inside_root(const std::filesystem::path& p) const;

  std::vector<std::filesystem::path> m_roots;
  // Picked file (lexically normal) -> its parent folder as resolved at pick time, so a folder
  // swapped for a link afterwards does not redirect the write.
  std::map<std::filesystem::path, std::filesystem::path> m_picked;
  mutable std::mutex m_mutex;
};

}  // namespace nerith::host
