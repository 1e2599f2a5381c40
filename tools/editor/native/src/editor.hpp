#pragma once
// The editor's native side, a composition of the frame: its command table, its start-up file, its setup hook and
// its start-up.
#include <filesystem>
#include <frame/program.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace larkspur::editor {

inline constexpr const char* OPEN_MARKDOWN_FILE_EVENT = "open-markdown-file";

// path made absolute against folder (the working folder of the start that named it), without "." components or
// repeated slashes; ".." is kept. Nothing for a relative path when folder is not absolute.
std::optional<std::string> absolute_against(std::string_view path, std::string_view folder);

// The first argument after the program path that names an existing regular file (links followed) whose
// extension is "md" or "markdown" in any case. A relative argument is taken against working_folder, the folder
// of the start that named it, so that the answer is an absolute path, as text: the page stores it and compares
// it with paths of other starts.
std::optional<std::string> find_markdown_arg(std::span<const std::string> args, std::string_view working_folder);

// The file commands: path_exists, read_text_file_absolute, write_text_file_absolute, create_text_file_absolute.
// They take any path the user's account may use; they are not held to the pages' file-system scope.
// create_text_file makes a new file only, whole: a name already taken is refused with "File exists (os error 17)".
// A document that is read or saved has whatever a crashed save left beside it cleared
// (frame::remove_save_leftovers). A document written in place (a second hard link, a folder the user may not
// write) keeps a whole copy of its old text in old_copies until the new text is on the disk.
bool path_exists(const std::string& path);
frame::Result<std::string> read_text_file(const std::string& path);
frame::Result<void> write_text_file(const std::string& path, std::string_view content,
                                    const std::filesystem::path& old_copies = {});
frame::Result<void> create_text_file(const std::string& path, std::string_view content);

// Drafts too large for the web storage: one file per row, <folder>/<row id>.md, in the program's data folder.
// Written beside and renamed over, so a crash leaves the old draft or the new one whole and a link at the name is
// replaced, never written through. A row id holds only letters, digits, "-" and "_"; any other is refused. Reading
// a draft that is not there answers nothing; a draft file that is a link, not a regular file or larger than
// max_draft_bytes is refused with a text that names it. A drafts folder that is a link is refused.
inline constexpr std::size_t max_draft_bytes = 64u << 20;
frame::Result<void> write_draft_file(const std::filesystem::path& folder, std::string_view id, std::string_view text);
frame::Result<std::optional<std::string>> read_draft_file(const std::filesystem::path& folder, std::string_view id);
frame::Result<void> remove_draft_file(const std::filesystem::path& folder, std::string_view id);

// Where a program with this identifier keeps the old text of a document written in place while it is saved:
// <data folder>/save-copies.
std::filesystem::path save_copy_folder(std::string_view identifier);

// The copies in folder that a save cut short left behind, sorted by path: the page tells the user where they are.
std::vector<std::string> left_save_copies(const std::filesystem::path& folder);

// Where a program with this identifier keeps its draft files: <data folder>/drafts.
std::filesystem::path draft_folder(std::string_view identifier);

// The user's Downloads folder, made (with the folders above it) when it is missing.
frame::Result<std::filesystem::path> make_download_folder();

// The commands, in the order their names are compared.
frame::CommandTable editor_commands();

// The main window "editor" if it exists.
std::optional<frame::Window> editor_window(frame::App& app);

// Finds the start-up file in args (relative to working_folder) and emits "open-markdown-file" with it. The
// event is kept until the Editor page listens, so a start that comes before the page is ready is not lost.
void emit_open_markdown(frame::App& app, std::span<const std::string> args, std::string_view working_folder);

// A later start of the program: brings the main window forward and hands its Markdown file to the page, made
// absolute against the later start's own working folder.
void on_second_instance(frame::App& app, std::vector<std::string> args, std::string cwd);

// Installs the exit-on-close handler on the main window.
frame::Result<void> setup_editor(frame::App& app);

// What run() starts.
frame::Program editor_program();

// Builds and runs the application; does not return while the program runs.
[[noreturn]] void run();

} // namespace larkspur::editor
