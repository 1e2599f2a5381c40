#pragma once
// The editor's native side, a composition of the frame: its command table, its start-up file, its setup hook and
// its start-up.
#include <filesystem>
#include <frame/program.hpp>
#include <optional>
#include <span>
#include <string>

namespace larkspur::editor {

inline constexpr const char* OPEN_MARKDOWN_FILE_EVENT = "open-markdown-file";

// The first argument after the program path that names an existing regular file (links followed) whose
// extension is "md" or "markdown" in any case; relative paths are tested against the working folder. The
// argument is answered as given, as text.
std::optional<std::string> find_markdown_arg(std::span<const std::string> args);

// The file commands: path_exists, read_text_file_absolute, write_text_file_absolute. They take any path the
// user's account may use; they are not held to the pages' file-system scope.
bool path_exists(const std::string& path);
frame::Result<std::string> read_text_file(const std::string& path);
frame::Result<void> write_text_file(const std::string& path, std::string_view content);

// The six commands, in the order their names are compared.
frame::CommandTable editor_commands();

// The main window "editor" if it exists.
std::optional<frame::Window> editor_window(frame::App& app);

// Finds the start-up file in args and emits "open-markdown-file" with it, when the main window exists.
void emit_open_markdown(frame::App& app, std::span<const std::string> args);

// A later start of the program: brings the main window forward and hands its Markdown file to the page.
void on_second_instance(frame::App& app, std::vector<std::string> args, std::string cwd);

// Installs the exit-on-close handler on the main window.
frame::Result<void> setup_editor(frame::App& app);

// What run() starts.
frame::Program editor_program();

// Builds and runs the application; does not return while the program runs.
[[noreturn]] void run();

} // namespace larkspur::editor
