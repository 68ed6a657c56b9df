#pragma once
// Bucket ids and object keys as they arrive in a URL, checked and put into one canonical form
// before anything touches the database or the disk.
#include <string>
#include <string_view>

#include "common/result.hpp"

namespace nerith::storage {

/// Longest object key we accept, in bytes (what the hosted service allows).
inline constexpr std::size_t max_key_bytes = 1024;
/// Longest single path segment, in bytes (a file name on common file systems).
inline constexpr std::size_t max_segment_bytes = 255;

/// Decodes %XX escapes; fails on a broken escape. '+' stays '+' (this is a path, not a form).
common::result<std::string, std::string> percent_decode(std::string_view in);

/// A bucket id: 1..63 bytes of letters, digits, '_', '-' and '.', not starting with '.'.
common::result<std::string, std::string> check_bucket_id(std::string_view id);

/// An object key, already percent-decoded: segments joined by '/', empty and "." segments
/// dropped; refuses "..", a leading '/', backslashes, NUL and other control characters,
/// invalid UTF-8 and over-long keys or segments.
common::result<std::string, std::string> normalise_key(std::string_view key);

}  // namespace nerith::storage
