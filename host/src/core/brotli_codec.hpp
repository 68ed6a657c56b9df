#pragma once
// Brotli for the embedded assets: compressed once at build time, expanded per request.
#include <cstddef>
#include <string>
#include <string_view>

#include "result.hpp"

namespace nerith::host {

/// Compresses with the best ratio; build-time only, so speed does not matter.
result<std::string> brotli_compress(std::string_view raw);

/// Expands `compressed`, whose original size is known to be `raw_size`.
result<std::string> brotli_decompress(std::string_view compressed, std::size_t raw_size);

}  // namespace nerith::host
