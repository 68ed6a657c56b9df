#pragma once
// The window, web view and event loop, in toolkit-free terms: main() builds the command table
// and the context, then hands both to the platform's shell.
#include <memory>
#include <string>

#include "core/app_context.hpp"
#include "core/command_table.hpp"
#include "core/data_dirs.hpp"
#include "platform/desktop_services.hpp"

namespace nerith::host {

/// Start-up switches.
struct shell_options {
  bool automation = false;       // let WebKitWebDriver drive the window
  std::string self_test_script;  // test only: a script run in the page, whose verdict ends the run
  std::string self_test_hold_file;  // test only: after the verdict, wait for this file to exist
  int self_test_timeout_s = 60;
};

class app_shell {
 public:
  virtual ~app_shell() = default;

  /// The desktop operations the command table calls; valid for the shell's whole life.
  virtual desktop_services& desktop() = 0;

  /// Builds the web view and the window `main`, loads the start page and runs the event loop
  /// until the application ends. Returns the process's exit status; a failure to build the
  /// application is an error naming the step.
  virtual result<int> run(const app_context& ctx, const command_table& commands,
                          const data_dirs& dirs) = 0;
};

/// Initialises the toolkit; fails when no display can be opened.
result<std::unique_ptr<app_shell>> make_app_shell(int& argc, char**& argv, shell_options options);

}  // namespace nerith::host
