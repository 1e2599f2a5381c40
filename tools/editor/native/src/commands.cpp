#include "editor.hpp"
#include <frame/shared_commands.hpp>

namespace larkspur::editor {
namespace {

using frame::Invocation;
using frame::text_arg;

} // namespace

frame::CommandTable editor_commands() {
    return {
        frame::show_main_window_command(),
        frame::exit_app_command(),
        {
            .name = "path_exists",
            .args = {text_arg("path")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                return path_exists(call.args.text("path"));
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            // Off the main thread: a large file never stalls the windows.
            .name = "read_text_file_absolute",
            .args = {text_arg("path")},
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
            .args = {text_arg("path"), text_arg("content")},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                auto written = write_text_file(call.args.text("path"), call.args.text("content"));
                if (!written)
                    return frame::fail(std::move(written.error()));
                return nullptr;
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "startup_markdown_path",
            .args = {},
            .body = [](Invocation& call) -> frame::Result<nlohmann::json> {
                auto found = find_markdown_arg(call.app.arguments());
                if (!found)
                    return nullptr;
                return *found;
            },
        },
    };
}

} // namespace larkspur::editor
