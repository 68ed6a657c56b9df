#include "file_scope.hpp"

#include <algorithm>

namespace nerith::host {
namespace fs = std::filesystem;
namespace {

bool is_within(const fs::path& child, const fs::path& root) {
  const auto rel = child.lexically_relative(root);
  if (rel.empty()) return false;
  const auto first = *rel.begin();
  return first != ".." && !rel.is_absolute();
}

fs::path resolved(const fs::path& p) {
  std::error_code ec;
  auto r = fs::weakly_canonical(p, ec);
  return ec ? p : r;
}

}  // namespace

file_scope::file_scope(std::vector<fs::path> roots) {
  // Both spellings of each root: as configured (for the lexical check) and with links resolved
  // (for the check after resolving the request).
  for (auto& r : roots) {
    m_roots.push_back(r.lexically_normal());
    m_roots.push_back(resolved(r.lexically_normal()));
  }
}

void file_scope::allow_picked_file(const fs::path& path) {
  const auto normal = path.lexically_normal();
  std::lock_guard lock(m_mutex);
  m_picked.insert_or_assign(normal, resolved(normal.parent_path()));
}

bool file_scope::inside_root(const fs::path& p) const {
  return std::any_of(m_roots.begin(), m_roots.end(),
                     [&](const fs::path& root) { return p == root || is_within(p, root); });
}

result<fs::path> file_scope::check(std::string_view requested) const {
  const fs::path raw(requested);
  if (requested.empty() || !raw.is_absolute()) {
    return fail("path must be absolute: " + std::string(requested));
  }
  if (requested.find('\0') != std::string_view::npos) return fail(std::string("path contains NUL"));
  const auto normal = raw.lexically_normal();
  const auto refused = [&] {
    return "path outside the allowed folders: " + std::string(requested);
  };

  {
    std::lock_guard lock(m_mutex);
    const auto it = m_picked.find(normal);
    if (it != m_picked.end()) {
      if (resolved(normal.parent_path()) != it->second) return fail(refused());
      std::error_code ec;
      // The picked name itself turned into a link since the dialog: refuse rather than follow.
      if (fs::is_symlink(normal, ec)) return fail(refused());
      return normal;
    }
  }
  // Lexically inside first (catches `..`), then again after resolving links (catches a link
  // inside the folder that points outside it).
  if (!inside_root(normal) || !inside_root(resolved(normal))) return fail(refused());
  return normal;
}

}  // namespace nerith::host
