// nerith-studio: the desktop host. Registers what the page may call, builds the application
// context, opens the window and runs until the application ends.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string_view>

#include "core/app_context.hpp"
#include "core/command_table.hpp"
#include "core/data_dirs.hpp"
#include "core/file_scope.hpp"
#include "core/own_commands.hpp"
#include "core/stock_facilities.hpp"
#include "discord/presence.hpp"
#include "discord/worker.hpp"
#include "platform/app_shell.hpp"

namespace {

using namespace nerith::host;

constexpr int k_context_failure_status = 101;

shell_options read_options(int argc, char** argv) {
  shell_options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--automation") o.automation = true;
  }
  // Test-only hooks come from the environment so a packaged launch cannot be talked into them
  // by a crafted command line from a desktop file or link.
  if (const char* s = std::getenv("NERITH_HOST_SELF_TEST"); s != nullptr) o.self_test_script = s;
  if (const char* s = std::getenv("NERITH_HOST_SELF_TEST_HOLD"); s != nullptr)
    o.self_test_hold_file = s;
  if (const char* s = std::getenv("NERITH_HOST_SELF_TEST_TIMEOUT"); s != nullptr) {
    const int t = std::atoi(s);
    if (t > 0) o.self_test_timeout_s = t;
  }
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  auto shell = make_app_shell(argc, argv, read_options(argc, argv));
  if (!shell) {
    std::cerr << "nerith-studio: " << shell.error() << "\n";
    return 1;
  }
  const data_dirs dirs = resolve_data_dirs();
  // The page's file operations start from this folder; without it the first write would fail.
  std::error_code ignored;
  std::filesystem::create_directories(dirs.files, ignored);
  file_scope files({dirs.files});

  // The context is filled in below; the handlers only read it once calls arrive, after start-up.
  app_context ctx;
  command_table commands;
  const facility_context facilities{ctx.config, shell.value()->desktop(), files};
  register_updater(commands, facilities);
  register_process(commands, facilities);
  register_shell(commands, facilities);
  register_link_opener(commands, facilities);
  register_dialog(commands, facilities);
  register_file_system(commands, facilities);
  register_window(commands, facilities);
  register_app_info(commands, facilities);
  // The Discord connection is one per process; its worker is declared after it so that it is
  // joined (finishing any command under way) before the connection goes.
  discord::presence_client presence;
  discord::serial_worker discord_worker;
  desktop_services& desktop = shell.value()->desktop();
  register_own_commands(commands, {[&desktop](std::function<void()> task) {
                                     desktop.run_on_main_thread(std::move(task));
                                   },
                                   presence, discord_worker});

  auto built = build_app_context_on_startup_thread(ctx);
  if (!built) {
    std::cerr << "nerith-studio: unable to create a thread with an 8 MiB stack: " << built.error()
              << "\n";
    return 1;
  }
  if (!built.value()) {
    std::cerr << "nerith-studio: failed to build the application context: " << built.value().error()
              << "\n";
    return k_context_failure_status;
  }

  auto status = shell.value()->run(ctx, commands, dirs);
  if (!status) {
    std::cerr << "nerith-studio: " << status.error() << "\n";
    return 1;
  }
  return status.value();
}
