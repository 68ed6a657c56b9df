#pragma once
// Small parsers for the parts of a storage request that are not JSON: byte ranges,
// multipart upload bodies and the bucket's MIME allow-list.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.hpp"

namespace nerith::storage {

/// An inclusive byte range inside an object of known size.
struct byte_range {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

/// What a Range header asks for.
enum class range_kind {
  whole,          // no header, or one we do not understand: send the whole object
  partial,        // one satisfiable range
  unsatisfiable,  // a valid range that starts past the end: 416
};

struct range_request {
  range_kind kind = range_kind::whole;
  byte_range range;
};

/// Reads "bytes=a-b", "bytes=a-" and "bytes=-n" against an object of `size` bytes. Several
/// ranges in one header are served as the whole object, which the HTTP rules allow.
range_request parse_range(std::string_view header, std::uint64_t size);

/// The file and fields of a multipart/form-data upload.
struct multipart_upload {
  std::string file;
  std::string content_type;  // of the file part; empty when the part names none
  std::optional<std::string> cache_control;
  std::optional<std::string> metadata;  // JSON text
};

/// Extracts the boundary from a multipart/form-data content type; nullopt when it is not one.
std::optional<std::string> multipart_boundary(std::string_view content_type);

/// Splits a multipart body. The file is the part that has a filename or the empty name.
common::result<multipart_upload, std::string> parse_multipart(std::string_view body,
                                                              std::string_view boundary);

/// "image/png; charset=x" -> "image/png", lower-cased.
std::string base_mime(std::string_view content_type);

/// True when `mime` matches one of the patterns ("image/png", "image/*", "*/*").
bool mime_allowed(std::string_view mime, const std::vector<std::string>& patterns);

}  // namespace nerith::storage
