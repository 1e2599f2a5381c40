#pragma once
// The API tester's native side, a composition of the frame: the single-instance and HTTP facility add-ons, the
// two shared commands, the setup hook that makes closing the main window end the program, and its start-up.
#include <frame/program.hpp>

namespace larkspur::apitest {

// show_main_window and exit_app, nothing else.
frame::CommandTable apitest_commands();

// Installs the exit-on-close handler on "apitest"; without that window, does nothing. Never fails.
frame::Result<void> setup_exit_on_close(frame::App& app);

// What run() starts.
frame::Program apitest_program();

// Builds and runs the application; does not return while the program runs.
[[noreturn]] void run();

} // namespace larkspur::apitest
