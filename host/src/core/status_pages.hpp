#pragma once
// The two screens the host shows itself, before the interface can: while the local cloud starts,
// and when it could not. Plain HTML without scripts, in the window's own look.
#include <string>
#include <string_view>

#include "cloud_keeper.hpp"

namespace nerith::host {

/// "Starting Nerith Studio…": shown while the database and the cloud come up (the first start
/// makes the database, which takes a few seconds).
std::string starting_page_html(std::string_view product_name);

/// Names what failed, why (the log's last lines) and where the whole log is. Every text is
/// escaped: log lines are arbitrary.
std::string failure_page_html(std::string_view product_name, const cloud_failure& failure);

/// Text made safe for HTML element content and attribute values.
std::string escape_html(std::string_view text);

}  // namespace nerith::host
