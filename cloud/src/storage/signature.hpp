#pragma once
// What a stored picture's bytes really are. A picture bucket takes a file only when its first
// bytes are those of the picture type it declares, so a page or a script sent as
// "image/png" is refused rather than kept and later served from the cloud's address.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nerith::storage {

/// Picture formats whose signature we recognise.
enum class picture_format { png, jpeg, gif, webp, bmp, tiff, icon, avif, heic };

/// The format a MIME type (already lower-cased, without parameters) names; nullopt for any
/// type that is not one of the pictures above (SVG included: it is a document that can carry
/// scripts, not a picture whose bytes can be checked).
std::optional<picture_format> format_of_type(std::string_view mime);

/// The format the bytes start with, if any.
std::optional<picture_format> sniff_picture(std::string_view bytes);

/// True when a bucket's allow-list takes pictures only ("image/*", "image/png", ...).
bool is_picture_bucket(const std::vector<std::string>& allowed_mime);

/// Why `bytes` cannot be stored as `mime` in a picture bucket; nullopt when they can.
std::optional<std::string> picture_mismatch(std::string_view mime, std::string_view bytes);

/// True when an object of this type may be shown in place; anything else is sent as an
/// attachment, so a browser saves it instead of running it as a page of the cloud's origin.
bool served_inline(std::string_view mime);

}  // namespace nerith::storage
