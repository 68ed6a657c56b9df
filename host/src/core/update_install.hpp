#pragma once
// Installing a downloaded update: the package is a gzip-compressed tar holding the new
// executable, which replaces the running one on disk (Linux keeps the running image alive, so
// the swap takes effect at the next start).
#include <filesystem>
#include <string>
#include <string_view>

#include "result.hpp"

namespace nerith::host {

/// Most bytes a package, or the executable inside it, may have.
inline constexpr std::size_t k_max_update_bytes = 512u * 1024 * 1024;

/// The regular file called `name` (at the top of the archive, "./" allowed) inside `package`.
result<std::string> extract_update_executable(std::string_view package, std::string_view name);

/// Replaces `target` with `contents` as an executable, in one rename: a failure leaves the old
/// file in place.
result<unit> replace_executable(const std::filesystem::path& target, std::string_view contents);

}  // namespace nerith::host
