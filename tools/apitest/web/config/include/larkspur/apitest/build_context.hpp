#pragma once
// The API tester's built-in configuration: identity, the main window, the access rules (the suite's grants and
// the HTTP facility's) and the embedded front end.
#include <frame/app.hpp>

namespace larkspur::apitest {

inline constexpr const char* APITEST_IDENTIFIER = "com.larkspur.apitest";
inline constexpr const char* MAIN_WINDOW_LABEL = "apitest";

// Fills the application context from constants and moves the front end's file table into it. Reads no file
// and no variable.
frame::AppContext build_context(frame::EmbeddedFiles files);

// The one configured window: "apitest".
frame::WindowOptions main_window_options();

} // namespace larkspur::apitest
