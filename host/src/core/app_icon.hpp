#pragma once
// The application icon in the writer's logo variant. The icon files ship beside the executable
// (the same layout a macOS bundle keeps among its resources):
//   icons/icon.icns                    the default look
//   icons/variants/<variant>/icon.icns one per logo variant
// The page names a variant; only the four known names reach the file system, anything else
// (unknown names, paths, null) shows the default icon.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "command_table.hpp"
#include "result.hpp"

namespace nerith::host {

/// The icon file for `variant`, relative to the resource folder: trimmed and lower-cased, one of
/// "normal", "carbon", "invertido", "marmol" picks its own file; anything else the default.
std::string icon_relative_path(const std::optional<std::string>& variant);

/// The whole icon file at `relative` below `resource_dir`. Errors: "icon not found: <relative>"
/// when the folder is unknown or the file is missing, "read icon: <why>" when it cannot be read.
result<std::string> read_icon_file(const std::optional<std::filesystem::path>& resource_dir,
                                   std::string_view relative);

/// The resource folder of the running host: <prefix>/share/nerith-studio for an installed copy
/// at <prefix>/bin/nerith-studio, else `build_resources` (a copy started from the build tree
/// uses the sources' rendered assets); nothing when neither holds the icons.
std::optional<std::filesystem::path> find_resource_dir(
    const std::filesystem::path& executable, const std::filesystem::path& build_resources);

/// What the icon command needs from the window's toolkit.
struct app_icon_context {
  std::optional<std::filesystem::path> resource_dir;
  /// Whether the caller is on the toolkit's main thread; the icon may only change there.
  std::function<bool()> on_main_thread;
  /// Decodes the icon file's bytes and shows them as the application's icon.
  std::function<result<unit>(std::string_view icon_bytes)> show_icon;
};

/// Registers `set_app_icon_variant` ({variant: text or null}).
void register_app_icon_command(command_table& table, app_icon_context ctx);

}  // namespace nerith::host
