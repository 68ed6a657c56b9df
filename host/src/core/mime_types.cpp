/*
 * Maps a path to a content type by isolating the last path segment, taking what follows its last
 * dot, lowercasing it and scanning a fixed table. Whatever finds no match falls back to opaque
 * bytes.
 */
#include "mime_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace nerith::host {
namespace {

// Text types carry the charset: the bundle holds Spanish and typographic characters.
constexpr std::array<std::pair<std::string_view, std::string_view>, 21> k_types{{
    {"html", "text/html; charset=utf-8"},
    {"htm", "text/html; charset=utf-8"},
    {"js", "text/javascript; charset=utf-8"},
    {"mjs", "text/javascript; charset=utf-8"},
    {"css", "text/css; charset=utf-8"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"txt", "text/plain; charset=utf-8"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"wasm", "application/wasm"},
    {"webmanifest", "application/manifest+json"},
}};

}  // namespace

std::string_view content_type_for(std::string_view path) {
  const auto slash = path.find_last_of('/');
  // Cutting to the last segment first keeps a dot in a folder name, as in "/v1.2/readme", from
  // being read as an extension.
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const auto dot = name.find_last_of('.');
  // Covers names with no dot and names ending in one, such as "archive.".
  if (dot == std::string_view::npos || dot + 1 == name.size()) return "application/octet-stream";
  std::string ext(name.substr(dot + 1));
  // "app.v2.JS" yields "js". The unsigned char parameter matters because std::tolower is undefined
  // for negative values.
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  for (const auto& [e, type] : k_types) {
    if (e == ext) return type;
  }
  return "application/octet-stream";
}

}  // namespace nerith::host
