#pragma once
// The launcher's built-in configuration: identity, the main window, the access rules and the embedded front
// end.
#include <frame/app.hpp>

namespace larkspur {

inline constexpr const char* LAUNCHER_IDENTIFIER = "com.larkspur.larkspurtool";

// Fills the application context from constants and moves the front end's file table into it. Reads no file
// and no variable.
frame::AppContext build_context(frame::EmbeddedFiles files);

// The one configured window: "mainWin".
frame::WindowOptions main_window_options();

} // namespace larkspur
