#pragma once
// The interface compiled into the executable; the build generates the definition.
#include <span>

#include "asset_table.hpp"

namespace nerith::host {

/// Every embedded file, sorted by path.
std::span<const embedded_asset> embedded_assets();

}  // namespace nerith::host
