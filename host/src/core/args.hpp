#pragma once
// Reading the named arguments of a bridge call. Every failure names the argument, so the page
// sees "argument 'path' must be text" rather than a parser's complaint.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "result.hpp"

namespace nerith::host {

using json = nlohmann::json;

/// Most bytes a single write may carry once decoded.
inline constexpr std::size_t k_max_write_bytes = 64u * 1024 * 1024;

result<std::string> string_arg(const json& args, std::string_view name);
result<std::optional<std::string>> optional_string_arg(const json& args, std::string_view name);
result<bool> bool_arg(const json& args, std::string_view name);
/// A whole number in [min, max].
result<std::int64_t> int_arg(const json& args, std::string_view name, std::int64_t min,
                             std::int64_t max);
/// A number (fractions allowed) in [min, max].
result<double> number_arg(const json& args, std::string_view name, double min, double max);
/// Bytes given either as an array of integers 0-255 or as `{"base64": "..."}` (standard
/// alphabet, padding optional); at most k_max_write_bytes once decoded.
result<std::string> bytes_arg(const json& args, std::string_view name);

/// One filter of a file dialog: a display name and extensions without dots.
struct file_filter {
  std::string name;
  std::vector<std::string> extensions;
};
/// Optional `filters`: [{name: text, extensions: [text]}].
result<std::vector<file_filter>> filters_arg(const json& args, std::string_view name);

}  // namespace nerith::host
