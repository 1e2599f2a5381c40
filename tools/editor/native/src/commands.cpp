/*
 * Builds the editor's command table: the two shared window commands plus file, draft, start-up and
 * Downloads commands. Each body reads its named arguments, calls the matching function declared in
 * editor.hpp and turns its Result into JSON. Success without a value answers null, and a failure
 * carries the callee's error text unchanged. The save-copy and drafts folders derive from the
 * running app's identifier, so each program keeps them under its own data folder. Every added
 * command except startup_markdown_path runs on the blocking pool.
 */
#include "editor.hpp"
#include <frame/json.hpp>
#include <larkspur/suite/main_window.hpp>
#include <frame/user_folders.hpp>
#include <frame/utf8.hpp>

namespace larkspur::editor {
namespace {

using frame::Invocation;
using frame::path_arg;
using frame::text_arg;

// Looked up again on each call from the app context's identifier; nothing is cached.
std::filesystem::path drafts_of(Invocation& call) {
    return draft_folder(call.app.context().identity.identifier);
}

} // namespace

// Only computes the path, e.g. <program_data_folder(identifier)>/save-copies; nothing is created
// here.
std::filesystem::path save_copy_folder(std::string_view identifier) {
    return frame::program_data_folder(identifier) / "save-copies";
}

std::filesystem::path draft_folder(std::string_view identifier) {
    return frame::program_data_folder(identifier) / "drafts";
}

// An existing folder leaves error clear and is returned as is; create_directories also makes any
// missing parent folders.
frame::Result<std::filesystem::path> make_download_folder() {
    auto folder = frame::download_folder();
    if (!folder)
        return frame::fail("no home folder: the Downloads folder is not known");
    std::error_code error;
    std::filesystem::create_directories(*folder, error);
    // The OS error code is turned into text by system_error_text, and that text is what the page
    // sees.
    if (error)
        return frame::fail(frame::system_error_text(error.value()));
    return *folder;
}

frame::CommandTable editor_commands() {
    return {
        larkspur::suite::show_main_window_command(),
        larkspur::suite::exit_app_command(),
        {
            .name = "path_exists",
            .args = {path_arg("path")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                // path_exists answers a bool, so this command never fails; an empty path answers
                // false.
                return path_exists(call.args.text("path"));
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            // Off the main thread: a large file never stalls the windows.
            .name = "read_text_file_absolute",
            .args = {path_arg("path")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                auto text = read_text_file(call.args.text("path"));
                if (!text)
                    return frame::fail(std::move(text.error()));
                return nlohmann::json(std::move(*text));
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "write_text_file_absolute",
            .args = {path_arg("path"), text_arg("content")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                // Passing the save-copy folder lets write_text_file keep the old text when it has
                // to write the document in place.
                auto written = write_text_file(call.args.text("path"), call.args.text("content"),
                                               save_copy_folder(call.app.context().identity.identifier));
                if (!written)
                    return frame::fail(std::move(written.error()));
                return nullptr;
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "create_text_file_absolute",
            .args = {path_arg("path"), text_arg("content")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                auto created = create_text_file(call.args.text("path"), call.args.text("content"));
                if (!created)
                    return frame::fail(std::move(created.error()));
                return nullptr;
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            // The old texts that saves cut short by a crash left in the data folder, for the page to name.
            .name = "left_save_copies",
            .args = {},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                return left_save_copies(save_copy_folder(call.app.context().identity.identifier));
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "startup_markdown_path",
            .args = {},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                // A start with no Markdown argument is not an error: the page gets null.
                auto found = find_markdown_arg(call.app.arguments(), call.app.working_folder());
                if (!found)
                    return nullptr;
                return *found;
            },
        },
        {
            // New files go into the Downloads folder, which is made when it is missing.
            .name = "make_download_folder",
            .args = {},
            .body = [](Invocation&) -> frame::Result<nlohmann::json> {
                auto folder = make_download_folder();
                if (!folder)
                    return frame::fail(std::move(folder.error()));
                // The folder is handed back as text through path_text so it can travel as JSON.
                return frame::path_text(*folder);
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "write_draft_file",
            .args = {text_arg("fileId"), text_arg("content")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                // The row id goes to write_draft_file unchecked; that function refuses any id with
                // characters outside its allowed set.
                auto written = write_draft_file(drafts_of(call), call.args.text("fileId"), call.args.text("content"));
                if (!written)
                    return frame::fail(std::move(written.error()));
                return nullptr;
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "read_draft_file",
            .args = {text_arg("fileId")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                auto text = read_draft_file(drafts_of(call), call.args.text("fileId"));
                if (!text)
                    return frame::fail(std::move(text.error()));
                // Two levels: an error fails the call, an absent draft (an empty optional) answers
                // null, and otherwise the text is returned.
                if (!*text)
                    return nullptr;
                return nlohmann::json(std::move(**text));
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "remove_draft_file",
            .args = {text_arg("fileId")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                // Removing a draft that is already gone succeeds, so repeating the call is
                // harmless.
                auto removed = remove_draft_file(drafts_of(call), call.args.text("fileId"));
                if (!removed)
                    return frame::fail(std::move(removed.error()));
                return nullptr;
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
    };
}

} // namespace larkspur::editor
