#pragma once
// The operations every page may use (within the permission table): updater, process, shell,
// link opener, dialogs, files, window and application information.
#include "app_config.hpp"
#include "command_table.hpp"
#include "file_scope.hpp"

namespace nerith::host {

class desktop_services;

/// What the stock operations work with; all of it outlives the command table.
struct facility_context {
  const app_config& config;
  desktop_services& desktop;
  file_scope& files;
};

/// Update check, download and install, plus `resources:close` for the update handles.
void register_updater(command_table& table, const facility_context& ctx);
void register_process(command_table& table, const facility_context& ctx);
void register_shell(command_table& table, const facility_context& ctx);
void register_link_opener(command_table& table, const facility_context& ctx);
void register_dialog(command_table& table, const facility_context& ctx);
void register_file_system(command_table& table, const facility_context& ctx);
/// Window queries and sizing, and application information: the plumbing the page's wrappers use.
void register_window(command_table& table, const facility_context& ctx);
void register_app_info(command_table& table, const facility_context& ctx);

}  // namespace nerith::host
