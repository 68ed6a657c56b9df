#pragma once
// The interface's files compiled into the executable, and how a web view request maps onto them.
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "result.hpp"

namespace nerith::host {

/// One brotli-compressed file, keyed by its absolute path in the page's origin ("/index.html").
struct embedded_asset {
  std::string_view path;
  const unsigned char* data;
  std::size_t size;      // compressed
  std::size_t raw_size;  // expanded
};

/// What the scheme handler answers with.
struct asset_response {
  std::string content_type;
  std::string body;
};

/// A request the host will not serve; `status` follows HTTP's meaning.
struct request_error {
  int status;
  std::string message;
};

/// The only origin the interface is served from; its local storage lives under it.
inline constexpr std::string_view k_scheme = "nerith";
inline constexpr std::string_view k_host = "localhost";
inline constexpr std::string_view k_origin = "nerith://localhost";

/// Splits `uri` into its normalised absolute path, refusing other schemes and hosts and
/// paths that climb above the root.
result<std::string, request_error> request_path(std::string_view uri);

/// Looks up assets by path and expands them.
class asset_table {
 public:
  explicit asset_table(std::span<const embedded_asset> assets);

  /// The asset at exactly `path`, or nullptr.
  const embedded_asset* find(std::string_view path) const;
  std::size_t size() const { return m_assets.size(); }
  std::span<const embedded_asset> entries() const { return m_assets; }

 private:
  std::span<const embedded_asset> m_assets;  // sorted by path at build time
};

/// Answers the web view: `/local-cloud.js` from `local_cloud_script`, an asset by path, anything
/// else with the page so the interface can route it itself.
class asset_server {
 public:
  asset_server(const asset_table& table, std::function<std::string()> local_cloud_script);

  result<asset_response, request_error> respond(std::string_view uri) const;

 private:
  const asset_table& m_table;
  std::function<std::string()> m_local_cloud_script;
};

}  // namespace nerith::host
