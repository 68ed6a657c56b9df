#include "app_config.hpp"

// The build passes these in; a missing definition means the build is broken, not "unset".
#ifndef NERITH_VERSION
#error "NERITH_VERSION must be defined by the build"
#endif
#ifndef NERITH_UPDATE_ENDPOINT
#define NERITH_UPDATE_ENDPOINT ""
#endif
#ifndef NERITH_UPDATE_PUBKEY
#define NERITH_UPDATE_PUBKEY ""
#endif

namespace nerith::host {

app_config build_app_config() {
  app_config c;
  c.product_name = "Nerith Studio";
  c.identifier = "com.nerith.studio";
  c.version = NERITH_VERSION;
  c.window_label = "main";
  c.window_title = "Nerith Studio";
  c.start_page = "/index.html";
  c.window_width = 800;
  c.window_height = 600;
  c.resizable = true;
  c.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
             "icons/icon.ico"};
  // The default look's logo (256 px) and the favicon (64 px): the desktop scales down from
  // the nearest, which keeps a 16 px taskbar icon sharp enough.
  c.window_icons = {"/nerith-logo-normal.png", "/favicon.png"};
  c.update_endpoint = NERITH_UPDATE_ENDPOINT;
  c.update_public_key = NERITH_UPDATE_PUBKEY;
  return c;
}

}  // namespace nerith::host
