#pragma once
// Everything the host decides before it opens a window: configuration, the embedded interface
// and the permission table.
#include <memory>
#include <optional>
#include <string>

#include "app_config.hpp"
#include "asset_table.hpp"
#include "permissions.hpp"
#include "result.hpp"

namespace nerith::host {

struct app_context {
  app_config config;
  std::optional<asset_table> assets;
  permission_table permissions;
};

/// Fills `ctx` from the build's configuration and the assets compiled into the executable;
/// fails when the build is unusable (no page to show, no version to compare updates against).
result<unit> build_app_context(app_context& ctx);

/// Runs build_app_context on a thread with an 8 MiB stack and waits for it. The outer error is
/// "no such thread could be made"; the inner one is the context's own failure.
result<result<unit>> build_app_context_on_startup_thread(app_context& ctx);

}  // namespace nerith::host
