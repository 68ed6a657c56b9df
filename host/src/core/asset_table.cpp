/*
 * Turns a web view address into a response from the embedded files. request_path checks the origin
 * and normalises the path, asset_table finds the entry by binary search, and asset_server expands
 * it, falling back to the page for unknown paths. Neither the table nor the server copies the
 * entries, so those must outlive both.
 */
#include "asset_table.hpp"

#include <algorithm>
#include <cctype>
#include <vector>

#include "brotli_codec.hpp"
#include "mime_types.hpp"

namespace nerith::host {
namespace {

// The casts matter: std::tolower is undefined for negative values other than EOF, which a plain
// char above 127 can be.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

int hex_value(char ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  return -1;
}

request_error bad_request(std::string message) {
  return {400, std::move(message)};
}

}  // namespace

// Decoding comes before the dot segments are resolved, so "%2e%2e" counts as "..":
// "/assets/%2e%2e/%2e%2e/x" first drops "assets", then finds nothing left to drop and is refused.
result<std::string, request_error> request_path(std::string_view uri) {
  const auto colon = uri.find("://");
  if (colon == std::string_view::npos) return fail(bad_request("not an absolute address"));
  if (!iequals(uri.substr(0, colon), k_scheme)) return fail(bad_request("unexpected scheme"));
  auto rest = uri.substr(colon + 3);
  const auto host_end = rest.find_first_of("/?#");
  // Everything up to the first '/', '?' or '#' is compared as the host, so an address with a port
  // or user name is refused too.
  const auto host = rest.substr(0, host_end);
  if (!iequals(host, k_host)) return fail(bad_request("unexpected host"));
  rest = host_end == std::string_view::npos ? std::string_view{} : rest.substr(host_end);
  rest = rest.substr(0, rest.find_first_of("?#"));

  std::string decoded;
  decoded.reserve(rest.size());
  for (std::size_t i = 0; i < rest.size(); ++i) {
    if (rest[i] == '%') {
      // Both digits must lie inside the text: a trailing "%4" gives -1 here, and the second digit
      // is read only if the first was valid.
      const int hi = i + 2 < rest.size() ? hex_value(rest[i + 1]) : -1;
      const int lo = hi >= 0 ? hex_value(rest[i + 2]) : -1;
      if (lo < 0) return fail(bad_request("malformed percent escape"));
      const char ch = static_cast<char>(hi * 16 + lo);
      // An encoded NUL or slash would let one segment pretend to be two.
      if (ch == '\0' || ch == '/') return fail(bad_request("encoded separator in path"));
      decoded.push_back(ch);
      i += 2;
    } else {
      decoded.push_back(rest[i]);
    }
  }

  // These are views into `decoded`, which must not change from here on.
  std::vector<std::string_view> segments;
  std::string_view view = decoded;
  std::size_t start = 0;
  while (start <= view.size()) {
    // Without a further slash the end is clamped to the size, so the last segment is still handled
    // and the next start ends the loop. Empty segments are dropped: "/a//b/" becomes "/a/b".
    const auto end = std::min(view.find('/', start), view.size());
    const auto seg = view.substr(start, end - start);
    if (seg == "..") {
      if (segments.empty()) return fail(bad_request("path leaves the root"));
      segments.pop_back();
    } else if (!seg.empty() && seg != ".") {
      segments.push_back(seg);
    }
    start = end + 1;
  }
  std::string path;
  for (const auto seg : segments) {
    path += '/';
    path += seg;
  }
  if (path.empty()) path = "/";
  return path;
}

asset_table::asset_table(std::span<const embedded_asset> assets) : m_assets(assets) {}

const embedded_asset* asset_table::find(std::string_view path) const {
  // The binary search relies on entries sorted by path in byte order; out of order, an existing
  // asset could be missed.
  const auto it =
      std::lower_bound(m_assets.begin(), m_assets.end(), path,
                       [](const embedded_asset& a, std::string_view p) { return a.path < p; });
  if (it == m_assets.end() || it->path != path) return nullptr;
  return &*it;
}

asset_server::asset_server(const asset_table& table,
                           std::function<std::string()> local_cloud_script)
    : m_table(table), m_local_cloud_script(std::move(local_cloud_script)) {}

result<asset_response, request_error> asset_server::respond(std::string_view uri) const {
  auto path = request_path(uri);
  if (!path) return fail(path.error());
  // Answered before the table is consulted, so an embedded file of this name would not be served.
  // The script is produced anew for each request.
  if (path.value() == "/local-cloud.js") {
    return asset_response{std::string(content_type_for(".js")), m_local_cloud_script()};
  }
  const embedded_asset* asset = m_table.find(path.value() == "/" ? "/index.html" : path.value());
  if (asset == nullptr) asset = m_table.find("/index.html");
  if (asset == nullptr) return fail(request_error{500, "the interface is missing from this build"});
  // Expansion is given the recorded size, and a failure becomes a 500 instead of a partial body.
  // The content type below follows the asset found, so a fallback page is sent as HTML even for a
  // path ending in .js.
  auto body = brotli_decompress(
      std::string_view(reinterpret_cast<const char*>(asset->data), asset->size), asset->raw_size);
  if (!body) return fail(request_error{500, body.error()});
  return asset_response{std::string(content_type_for(asset->path)), std::move(body).value()};
}

}  // namespace nerith::host
