#pragma once
// The application's own commands, beside the stock facilities.
#include "command_table.hpp"

namespace nerith::host {

/// Registers the application's own commands (Discord activity, icon variant). Each is one
/// `table.add_sync("name", handler)` line here; a granted name that is not registered answers
/// "command not available in this build".
void register_own_commands(command_table& table);

}  // namespace nerith::host
