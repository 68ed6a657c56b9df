#pragma once
// The application's fixed configuration, decided when the executable is built.
#include <string>
#include <vector>

namespace nerith::host {

/// Identity, window and update settings of the application.
struct app_config {
  std::string product_name;
  std::string identifier;
  std::string version;
  std::string window_label;
  std::string window_title;
  std::string start_page;  // path inside the embedded assets
  int window_width = 0;    // logical pixels
  int window_height = 0;
  bool resizable = true;
  std::vector<std::string> icons;  // the bundle's icon files, relative to its resource folder
  /// Embedded images the window and its dialogs carry as their icon, largest first. They are in
  /// the executable, so the window has its icon wherever it was started from.
  std::vector<std::string> window_icons;
  std::string update_endpoint;    // empty: updates are not configured
  std::string update_public_key;  // Base64 of the two-line public key file; empty: not configured
};

/// The configuration this executable was built with.
app_config build_app_config();

}  // namespace nerith::host
