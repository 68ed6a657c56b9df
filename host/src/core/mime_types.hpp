#pragma once
// Content types of the files the interface is built from.
#include <string_view>

namespace nerith::host {

/// The content type for a path, chosen by its extension; unknown extensions are served as
/// opaque bytes so the web view never sniffs them into something executable.
std::string_view content_type_for(std::string_view path);

}  // namespace nerith::host
