#pragma once
// The shape of a write's JSON body: whether it is valid JSON at all, and the keys of its
// object (or of each object of its array). That is all planning needs; the rows themselves
// go to PostgreSQL as the text they came in. Scanning for it builds no document, so a 50 KB
// chapter costs one pass over its bytes instead of a tree of strings.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerith::rest {

struct json_shape {
  enum class kind { object, array, other } what = kind::other;
  /// The decoded keys of each top-level object, in order of appearance: one list for an
  /// object body, one per element for an array of objects.
  std::vector<std::vector<std::string>> keys;
  /// For an array: every element is an object.
  bool all_objects = true;
};

/// The shape of `text`, or nullopt when it is not valid JSON (RFC 8259: one value, UTF-8,
/// nothing after it but white space) or nests deeper than 512 levels.
std::optional<json_shape> scan_json_shape(std::string_view text);

}  // namespace nerith::rest
