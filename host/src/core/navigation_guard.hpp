#pragma once
// Which main-frame addresses count as the window leaving the application. Toolkit-free, so the
// rule is tested on its own.
#include <string_view>

namespace nerith::host {

/// True for an address on the application's own origin (nerith://localhost and its paths).
bool on_application_origin(std::string_view uri);

/// Whether a main-frame load that reached `uri` takes the window away from the application and
/// must be stopped. An empty address is not a destination: WebKit reports one at the start of a
/// load it has not resolved yet, our own first load included, and stopping that leaves a white
/// window. Our origin and about: (the host's own status screens) stay.
bool leaves_application(std::string_view uri);

}  // namespace nerith::host
