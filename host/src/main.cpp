// nerith-studio: the desktop host. Registers what the page may call, builds the application
// context, opens the window and runs until the application ends.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string_view>
#include <vector>

#include "core/app_context.hpp"
#include "core/app_icon.hpp"
#include "core/cloud_keeper.hpp"
#include "core/command_table.hpp"
#include "core/data_dirs.hpp"
#include "core/file_scope.hpp"
#include "core/local_cloud.hpp"
#include "core/own_commands.hpp"
#include "core/spelling.hpp"
#include "core/stock_facilities.hpp"
#include "core/update_install.hpp"
#include "discord/presence.hpp"
#include "discord/worker.hpp"
#include "platform/app_shell.hpp"

// The build names where its own cloud and SQL are, for a host started from the build tree; an
// installed host finds them beside itself instead.
#ifndef NERITH_HOSTED_BACKEND
#define NERITH_HOSTED_BACKEND 0
#endif
#ifndef NERITH_BUILD_CLOUD_PROGRAM
#define NERITH_BUILD_CLOUD_PROGRAM ""
#endif
#ifndef NERITH_BUILD_SQL_DIR
#define NERITH_BUILD_SQL_DIR ""
#endif
#ifndef NERITH_BUILD_MIGRATIONS_DIR
#define NERITH_BUILD_MIGRATIONS_DIR ""
#endif
#ifndef NERITH_BUILD_RESOURCE_DIR
#define NERITH_BUILD_RESOURCE_DIR ""
#endif
#ifndef NERITH_UPDATE_TEST_HOOKS
#define NERITH_UPDATE_TEST_HOOKS 0
#endif
#ifndef NERITH_PG_BIN
#define NERITH_PG_BIN "/usr/lib/postgresql/15/bin"
#endif

namespace {

using namespace nerith::host;

constexpr int k_context_failure_status = 101;
// The first start makes the database, which on a slow disk takes a while.
constexpr auto k_cloud_start_limit = std::chrono::seconds(180);

std::filesystem::path this_executable() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path() : p;
}

/// Where the page's backend comes from. A build for a hosted project needs nothing from us;
/// `./nerith run` and the tests start a cloud themselves and name its settings file; otherwise
/// the app runs its own local cloud for as long as the window is open.
page_backend choose_backend(std::unique_ptr<cloud_keeper>& keeper, const data_dirs& dirs) {
  const char* external = std::getenv("NERITH_LOCAL_CLOUD_CONFIG");
  if (NERITH_HOSTED_BACKEND || (external != nullptr && *external != '\0')) {
    return {{}, [] { return local_cloud_script_from_env(); }, {}, {}};
  }
  auto layout =
      find_cloud_layout(this_executable(), {NERITH_BUILD_CLOUD_PROGRAM, NERITH_BUILD_SQL_DIR,
                                            NERITH_BUILD_MIGRATIONS_DIR, NERITH_PG_BIN});
  if (!layout) {
    const cloud_failure missing{"The local cloud is not installed", layout.error(), {}};
    return {[missing]() -> result<unit, cloud_failure> { return fail(missing); },
            [] { return local_cloud_script_from_json(""); },
            {},
            {}};
  }
  keeper = std::make_unique<cloud_keeper>(layout.value(), dirs.local_cloud);
  cloud_keeper* k = keeper.get();
  return {
      [k]() -> result<unit, cloud_failure> {
        if (auto r = refuse_root(::geteuid()); !r) return r;
        return k->start(k_cloud_start_limit);
      },
      [k] { return local_cloud_script_from_json(k->public_config()); },
      [k](std::function<void(const cloud_failure&)> report) { k->on_failure(std::move(report)); },
      [k] { k->cancel(); }};
}

/// Only the update test's own builds of the host take the update server and its key from the
/// environment (the test makes a key pair and a server of its own each run); the application
/// has them fixed when it is built, so nothing outside can point it at another server or key.
void apply_update_test_hooks([[maybe_unused]] app_config& config) {
#if NERITH_UPDATE_TEST_HOOKS
  if (const char* s = std::getenv("NERITH_TEST_UPDATE_ENDPOINT"); s != nullptr)
    config.update_endpoint = s;
  if (const char* s = std::getenv("NERITH_TEST_UPDATE_PUBKEY"); s != nullptr)
    config.update_public_key = s;
#ifdef NERITH_TEST_VERSION
  config.version = NERITH_TEST_VERSION;
#endif
#endif
}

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
  // Kept for a restart: GTK removes the arguments it understood from argv.
  const std::vector<std::string> original_args(argv, argv + argc);
  // Read now, not at the restart: once an update has replaced the file, the kernel reports the
  // running image as "<path> (deleted)", and the restart must start the new file at <path>.
  const std::filesystem::path self_at_start = this_executable();
  const data_dirs dirs = resolve_data_dirs();
  shell_options options = read_options(argc, argv);
  options.single_instance = std::getenv("NERITH_HOST_DATA_DIR") == nullptr;
  auto shell = make_app_shell(argc, argv, std::move(options));
  if (!shell) {
    std::cerr << "nerith-studio: " << shell.error() << "\n";
    return 1;
  }
  if (shell.value()->hand_over_to_running_instance()) {
    std::cerr << "nerith-studio: already running; its window was brought forward\n";
    return 0;
  }
  // An update cut off part-way is completed or undone before anything runs from the
  // installation; only now, as the one running copy, so no install under way is disturbed.
  if (const auto prefix = installation_prefix(self_at_start); prefix) {
    const auto settled = finish_interrupted_update(prefix.value());
    if (!settled) std::cerr << "nerith-studio: " << settled.error() << "\n";
    if (settled && settled->has_value()) std::cerr << "nerith-studio: " << **settled << "\n";
  }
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
  register_app_icon_command(
      commands, {find_resource_dir(self_at_start, NERITH_BUILD_RESOURCE_DIR),
                 [&desktop] { return desktop.on_main_thread(); },
                 [&desktop](std::string_view bytes) { return desktop.set_app_icon(bytes); }});
  register_spelling_command(commands,
                            [&desktop](bool enabled, const std::vector<std::string>& dictionaries) {
                              return desktop.set_spell_checking(enabled, dictionaries);
                            });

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
  apply_update_test_hooks(ctx.config);

  std::unique_ptr<cloud_keeper> keeper;
  page_backend backend = choose_backend(keeper, dirs);
  auto status = shell.value()->run(ctx, commands, dirs, std::move(backend));
  const bool relaunch = shell.value()->relaunch_requested();
  // Nothing may outlive the window, and a relaunch needs the data folder free. (The
  // application's name on the session bus goes with this process's connection at exec.)
  if (keeper) keeper->stop();
  keeper.reset();
  if (!status) {
    std::cerr << "nerith-studio: " << status.error() << "\n";
    return 1;
  }
  if (relaunch) {
    const auto& self = self_at_start;
    std::vector<char*> args;
    std::vector<std::string> copy = original_args;
    copy[0] = self.string();
    for (auto& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    ::execv(self.c_str(), args.data());
    std::cerr << "nerith-studio: could not start again: " << std::strerror(errno) << "\n";
    return 1;
  }
  return status.value();
}
