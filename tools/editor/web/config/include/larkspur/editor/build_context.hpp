#pragma once
// The editor's built-in configuration: identity, the main window "editor", the access rules and the embedded
// front end.
#include <frame/app.hpp>

namespace larkspur::editor {

inline constexpr const char* EDITOR_IDENTIFIER = "com.larkspur.larkspureditor";
inline constexpr const char* EDITOR_WINDOW_LABEL = "editor";

// Fills the application context from constants and moves the front end's file table into it. Reads no file
// and no variable.
frame::AppContext build_context(frame::EmbeddedFiles files);

// The launcher's grants plus the editor's facilities: clipboard, dialog, open-in-browser and the file system
// with its path scope.
frame::AccessRules access_rules();

// The one configured window: "editor", with native file drop.
frame::WindowOptions editor_window_options();

} // namespace larkspur::editor
