/*
 * Turns raw pieces of a storage request into typed values: a Range header into a byte range, a
 * multipart body into a file with its fields, and a content type into a yes or no against a
 * pattern list. Nothing here touches the database or the disk. A caller first asks
 * multipart_boundary whether the body is multipart at all and hands the answer to parse_multipart.
 * Content types pass through base_mime before they are compared, so letter case and parameters
 * make no difference. Input that cannot be used comes back as nullopt, as range_kind::whole or as
 * a failed result with a message.
 */
#include "storage/request_parts.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace nerith::storage {

namespace {

// Returns a view into the caller's buffer, so the buffer must outlive the result. A carriage
// return is dropped at the back only.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
    s.remove_suffix(1);
  }
  return s;
}

std::string lower(std::string_view s) {
  std::string out(s);
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // bytes above 0x7F would be where char is signed.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::optional<std::uint64_t> to_number(std::string_view s) {
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops at the first non-digit, so the end must be reached as well: "12x" parses 12
  // but is refused here. A number too large for 64 bits sets ec.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Value of `name="..."` or `name=...` inside a header's parameter list.
std::optional<std::string> header_param(std::string_view header, std::string_view name) {
  // The search runs on a lowered copy while values are cut from the original at the same offsets,
  // so a boundary keeps its case. `name` itself has to be passed in lower case.
  const std::string low = lower(header);
  std::size_t pos = 0;
  while ((pos = low.find(name, pos)) != std::string::npos) {
    // A hit counts only at the start of a parameter: looking for "name" in `filename="a"` hits at
    // offset 4, after an 'e', and is skipped.
    const bool starts = pos == 0 || low[pos - 1] == ';' || low[pos - 1] == ' ';
    const std::size_t eq = pos + name.size();
    if (!starts || eq >= low.size() || low[eq] != '=') {
      pos = eq;
      continue;
    }
    std::string_view rest = header.substr(eq + 1);
    if (!rest.empty() && rest.front() == '"') {
      const std::size_t close = rest.find('"', 1);
      if (close == std::string_view::npos) return std::nullopt;
      return std::string(rest.substr(1, close - 1));
    }
    const std::size_t end = rest.find(';');
    return std::string(trim(rest.substr(0, end)));
  }
  return std::nullopt;
}

}  // namespace

range_request parse_range(std::string_view header, std::uint64_t size) {
  header = trim(header);
  constexpr std::string_view prefix = "bytes=";
  if (header.substr(0, prefix.size()) != prefix) return {};
  std::string_view spec = trim(header.substr(prefix.size()));
  if (spec.find(',') != std::string_view::npos) return {};
  const std::size_t dash = spec.find('-');
  if (dash == std::string_view::npos) return {};
  const auto first = to_number(trim(spec.substr(0, dash)));
  const auto last = to_number(trim(spec.substr(dash + 1)));
  if (!first && !last) return {};
  if (!first) {
    // Suffix form: the final n bytes.
    if (*last == 0) return {range_kind::unsatisfiable, {}};
    // An empty object has no last byte, and size - 1 below would wrap around.
    if (size == 0) return {range_kind::unsatisfiable, {}};
    // A suffix longer than the object means all of it: -500 against 100 bytes gives n = 100 and
    // the range 0 to 99.
    const std::uint64_t n = std::min(*last, size);
    return {range_kind::partial, {size - n, size - 1}};
  }
  if (last && *last < *first) return {};
  // This also catches size 0, so size - 1 on the next line cannot wrap.
  if (*first >= size) return {range_kind::unsatisfiable, {}};
  const std::uint64_t end = last ? std::min(*last, size - 1) : size - 1;
  return {range_kind::partial, {*first, end}};
}

std::optional<std::string> multipart_boundary(std::string_view content_type) {
  if (base_mime(content_type) != "multipart/form-data") return std::nullopt;
  auto b = header_param(content_type, "boundary");
  // An empty boundary would leave "--" as the whole delimiter, which ordinary data can easily
  // contain.
  if (!b || b->empty() || b->size() > 200) return std::nullopt;
  return b;
}

common::result<multipart_upload, std::string> parse_multipart(std::string_view body,
                                                              std::string_view boundary) {
  const std::string delim = "--" + std::string(boundary);
  multipart_upload out;
  bool have_file = false;
  // Text ahead of the first delimiter is skipped.
  std::size_t pos = body.find(delim);
  if (pos == std::string_view::npos)
    return common::fail(std::string("multipart body has no parts"));
  for (;;) {
    // Each round starts with pos on the first dash of a delimiter; the two bytes after it tell
    // whether another part follows or the body ends.
    pos += delim.size();
    if (body.substr(pos, 2) == "--") break;  // closing delimiter
    if (body.substr(pos, 2) != "\r\n") return common::fail(std::string("malformed multipart body"));
    pos += 2;
    const std::size_t head_end = body.find("\r\n\r\n", pos);
    if (head_end == std::string_view::npos) {
      return common::fail(std::string("malformed multipart part"));
    }
    std::string_view head = body.substr(pos, head_end - pos);
    const std::size_t data_start = head_end + 4;
    // The line break before a delimiter belongs to the delimiter, not to the data. A file that
    // itself ends in a line break therefore keeps it.
    const std::size_t next = body.find("\r\n" + delim, data_start);
    if (next == std::string_view::npos) {
      return common::fail(std::string("multipart body is cut short"));
    }
    std::string_view data = body.substr(data_start, next - data_start);

    std::optional<std::string> name;
    std::optional<std::string> filename;
    std::string part_type;
    std::size_t line_start = 0;
    while (line_start <= head.size()) {
      std::size_t line_end = head.find("\r\n", line_start);
      if (line_end == std::string_view::npos) line_end = head.size();
      std::string_view line = head.substr(line_start, line_end - line_start);
      const std::size_t colon = line.find(':');
      if (colon != std::string_view::npos) {
        const std::string key = lower(trim(line.substr(0, colon)));
        std::string_view value = trim(line.substr(colon + 1));
        if (key == "content-disposition") {
          name = header_param(value, "name");
          filename = header_param(value, "filename");
        } else if (key == "content-type") {
          part_type = std::string(value);
        }
      }
      // On the last line line_end equals head.size(), so this step goes past the end and stops the
      // loop.
      line_start = line_end + 2;
    }
    if (filename || (name && name->empty())) {
      if (have_file) return common::fail(std::string("more than one file in the upload"));
      have_file = true;
      out.file = std::string(data);
      out.content_type = part_type;
    } else if (name && *name == "cacheControl") {
      out.cache_control = std::string(data);
    } else if (name && *name == "metadata") {
      out.metadata = std::string(data);
    }
    // Skips the line break only, which puts pos back on the dashes as the top of the loop expects.
    pos = next + 2;
  }
  if (!have_file) return common::fail(std::string("the upload holds no file"));
  return out;
}

std::string base_mime(std::string_view content_type) {
  const std::size_t semi = content_type.find(';');
  // Without a semicolon `semi` is npos and substr takes the whole text.
  return lower(trim(content_type.substr(0, semi)));
}

bool mime_allowed(std::string_view mime, const std::vector<std::string>& patterns) {
  const std::string m = base_mime(mime);
  const std::size_t slash = m.find('/');
  for (const std::string& raw : patterns) {
    const std::string p = base_mime(raw);
    if (p == m || p == "*/*" || p == "*") return true;
    if (p.size() > 2 && p.ends_with("/*") && slash != std::string::npos &&
        m.compare(0, slash, p, 0, p.size() - 2) == 0 && slash == p.size() - 2) {
      return true;
    }
  }
  return false;
}

}  // namespace nerith::storage
