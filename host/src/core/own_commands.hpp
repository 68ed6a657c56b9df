#pragma once
// The application's own commands, beside the stock facilities.
#include <functional>

#include "command_table.hpp"

namespace nerith::host {

namespace discord {
class presence_client;
class serial_worker;
}  // namespace discord

/// What the own commands need from the rest of the host.
struct own_command_context {
  /// Runs a task on the window's main thread; answers to the page are delivered there.
  std::function<void(std::function<void()>)> to_main_thread;
  /// The process's one Discord connection.
  discord::presence_client& presence;
  /// Where the Discord commands do their socket work, off the main thread.
  discord::serial_worker& worker;
};

/// Registers the Discord activity commands (the icon command is in app_icon.hpp). A granted name
/// that is not registered answers "command not available in this build".
void register_own_commands(command_table& table, const own_command_context& ctx);

}  // namespace nerith::host
