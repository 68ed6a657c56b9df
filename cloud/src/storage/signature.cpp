/*
 * Decides whether a file's leading bytes agree with the MIME type it was declared as, and which
 * types may be shown in place. One table maps MIME spellings to formats; the mismatch check and
 * the inline check both look types up there, so a new row affects both. The mismatch check then
 * compares the table's format with the one recognised from the bytes. Nothing here keeps state
 * between calls.
 */
#include "storage/signature.hpp"

#include <algorithm>
#include <array>
#include <utility>

namespace nerith::storage {

namespace {

// The table below is sized by hand: an entry without a row would be zero-filled, pairing an empty
// MIME string with png, the first enumerator.
struct named_type {
  std::string_view mime;
  picture_format format;
};

// Includes the spellings older browsers and tools still send.
constexpr std::array<named_type, 15> k_types = {{
    {"image/png", picture_format::png},
    {"image/apng", picture_format::png},
    {"image/jpeg", picture_format::jpeg},
    {"image/jpg", picture_format::jpeg},
    {"image/pjpeg", picture_format::jpeg},
    {"image/gif", picture_format::gif},
    {"image/webp", picture_format::webp},
    {"image/bmp", picture_format::bmp},
    {"image/x-ms-bmp", picture_format::bmp},
    {"image/tiff", picture_format::tiff},
    {"image/x-icon", picture_format::icon},
    {"image/vnd.microsoft.icon", picture_format::icon},
    {"image/avif", picture_format::avif},
    {"image/heic", picture_format::heic},
    {"image/heif", picture_format::heic},
}};

std::string_view name_of(picture_format f) {
  switch (f) {
    case picture_format::png:
      return "a PNG picture";
    case picture_format::jpeg:
      return "a JPEG picture";
    case picture_format::gif:
      return "a GIF picture";
    case picture_format::webp:
      return "a WebP picture";
    case picture_format::bmp:
      return "a BMP picture";
    case picture_format::tiff:
      return "a TIFF picture";
    case picture_format::icon:
      return "an icon";
    case picture_format::avif:
      return "an AVIF picture";
    case picture_format::heic:
      return "a HEIC picture";
  }
  return "a picture";
}

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// AVIF and HEIC are ISO media files: a "ftyp" box whose major or compatible brands say which.
std::optional<picture_format> iso_media_format(std::string_view bytes) {
  if (bytes.size() < 16 || bytes.substr(4, 4) != "ftyp") return std::nullopt;
  const auto u = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  std::size_t box = (std::size_t{u(0)} << 24) | (std::size_t{u(1)} << 16) |
                    (std::size_t{u(2)} << 8) | std::size_t{u(3)};
  // Size, tag, major brand and minor version fill 16 bytes, so a smaller box is refused. The clamp
  // then stops a declared length beyond the input from reading past it. With size bytes 00 00 00
  // 1c the box is 28 bytes and brands sit at 8, 16, 20 and 24.
  if (box < 16) return std::nullopt;
  box = std::min(box, bytes.size());
  bool heic = false;
  // The major brand at 8, a minor version at 12, then compatible brands to the box's end.
  for (std::size_t at = 8; at + 4 <= box; at += at == 8 ? 8 : 4) {
    const std::string_view brand = bytes.substr(at, 4);
    // An AVIF brand decides at once while the others are only remembered, because mif1 is not
    // specific: major mif1 followed by compatible avif must give avif.
    if (brand == "avif" || brand == "avis") return picture_format::avif;
    if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
        brand == "mif1" || brand == "msf1") {
      heic = true;
    }
  }
  if (heic) return picture_format::heic;
  return std::nullopt;
}

}  // namespace

std::optional<picture_format> format_of_type(std::string_view mime) {
  for (const auto& t : k_types) {
    if (t.mime == mime) return t.format;
  }
  return std::nullopt;
}

std::optional<picture_format> sniff_picture(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (starts_with(bytes, "\x89PNG\r\n\x1a\n"sv)) return picture_format::png;
  if (starts_with(bytes, "\xff\xd8\xff"sv)) return picture_format::jpeg;
  if (starts_with(bytes, "GIF87a"sv) || starts_with(bytes, "GIF89a"sv)) return picture_format::gif;
  // The size test comes first because substr throws when its start lies past the end.
  if (bytes.size() >= 12 && starts_with(bytes, "RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv)
    return picture_format::webp;
  if (bytes.size() >= 14 && starts_with(bytes, "BM"sv)) return picture_format::bmp;
  // The sv suffix keeps the embedded zero bytes; a plain literal converted to a view would stop at
  // the first one.
  if (starts_with(bytes, "II*\0"sv) || starts_with(bytes, "MM\0*"sv)) return picture_format::tiff;
  if (bytes.size() >= 6 && starts_with(bytes, "\0\0\1\0"sv) && (bytes[4] != 0 || bytes[5] != 0))
    return picture_format::icon;
  return iso_media_format(bytes);
}

bool is_picture_bucket(const std::vector<std::string>& allowed_mime) {
  // An empty list has no pattern to fail the loop, so it needs its own false.
  if (allowed_mime.empty()) return false;
  for (const auto& pattern : allowed_mime) {
    if (!pattern.starts_with("image/")) return false;
  }
  return true;
}

std::optional<std::string> picture_mismatch(std::string_view mime, std::string_view bytes) {
  const auto declared = format_of_type(mime);
  if (!declared) {
    return std::string(mime) +
           " is not a picture type this bucket can check; send PNG, JPEG, GIF, WebP, BMP, "
           "TIFF, icon, AVIF or HEIC";
  }
  const auto found = sniff_picture(bytes);
  // Both sides are optionals and declared holds a value here, so unrecognised bytes never match.
  // JPEG bytes pass as image/jpg or image/jpeg, which share one format.
  if (found == declared) return std::nullopt;
  return "the file was declared as " + std::string(mime) + " but its contents are " +
         (found ? std::string(name_of(*found)) : std::string("not a picture"));
}

bool served_inline(std::string_view mime) {
  return format_of_type(mime).has_value();
}

}  // namespace nerith::storage
