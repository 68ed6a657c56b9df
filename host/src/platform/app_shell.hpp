#pragma once
// The window, web view and event loop, in toolkit-free terms: main() builds the command table
// and the context, then hands both to the platform's shell.
#include <functional>
#include <memory>
#include <string>

#include "core/app_context.hpp"
#include "core/cloud_keeper.hpp"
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
  /// One window per data folder: a test that gives each launch its own folder runs them side
  /// by side, so only the writer's default folder is claimed desktop-wide.
  bool single_instance = true;
};

/// What the page talks to, and what has to happen before it can load.
struct page_backend {
  /// Runs on a worker thread while the window shows that the app is starting (the local cloud
  /// coming up); empty: the page loads at once. A failure replaces the page with a screen that
  /// names it.
  std::function<result<unit, cloud_failure>()> prepare;
  /// The text of /local-cloud.js, asked for on every load of the page.
  std::function<std::string()> page_script;
  /// Hands over where to report a backend that stopped for good after it had started (called
  /// once, before prepare, on the window's thread; the report may come from any thread).
  std::function<void(std::function<void(const cloud_failure&)>)> watch;
  /// Asks a prepare still running to give up soon (the window closed meanwhile); any thread.
  std::function<void()> cancel;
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
                          const data_dirs& dirs, page_backend backend) = 0;

  /// Claims the application's identity on the desktop. If another instance already holds it,
  /// that one is asked to bring its window forward and this returns true: the caller leaves
  /// without starting anything.
  virtual bool hand_over_to_running_instance() = 0;

  /// Whether the page asked for a restart; the caller starts the executable again once
  /// everything this run started is stopped.
  virtual bool relaunch_requested() const = 0;
};

/// Initialises the toolkit; fails when no display can be opened.
result<std::unique_ptr<app_shell>> make_app_shell(int& argc, char**& argv, shell_options options);

}  // namespace nerith::host
