#pragma once
// frame_tiny's built-in configuration: its identity, its one window and its names.
#include <frame/app.hpp>

namespace tiny {

inline constexpr const char* MAIN_WINDOW_LABEL = "tiny";

frame::AppContext build_context(frame::EmbeddedFiles files);

} // namespace tiny
