#pragma once
// The launcher's native side, a composition of the frame: its command table, its setup hook and its start-up.
#include <frame/program.hpp>

namespace larkspur {

inline constexpr const char* MAIN_WINDOW_LABEL = "mainWin";

// The launcher's seven commands, in the order their names are compared.
frame::CommandTable launcher_commands();

// Shows and focuses "mainWin" (both already hold); never fails.
frame::Result<void> setup_main_window(frame::App& app);

// What run() starts; the start-up benchmark starts the same.
frame::Program launcher_program();

// Builds and runs the application; does not return while the program runs.
[[noreturn]] void run();

} // namespace larkspur
