/*
 * Builds the launcher's command table. Each entry names a command and its text arguments, plus a
 * body that calls a tool action with the current tool folders. Failures pass on as the command's
 * error, and success becomes the record's JSON or null. download_tool is set to run on the
 * blocking pool and sends progress events while it works.
 */
#include "launcher.hpp"
#include <frame/json.hpp>
#include <larkspur/suite/main_window.hpp>
#include <larkspur/tool_actions/tool_commands.hpp>
#include <string>

namespace larkspur {
namespace {

using frame::Invocation;
using frame::text_arg;

// Forwards a failed outcome's error unchanged; on success converts the record with tools::to_json.
template <class Record> frame::Result<nlohmann::json> as_json(frame::Result<Record> outcome) {
    if (!outcome)
        return frame::fail(outcome.error());
    return tools::to_json(*outcome);
}

// For actions that return nothing, success is answered with JSON null.
frame::Result<nlohmann::json> as_null(frame::Result<void> outcome) {
    if (!outcome)
        return frame::fail(outcome.error());
    return nullptr;
}

// Runs on a pool thread: progress goes out through the event bus from whichever thread reports it. A transfer
// may report far faster than the window can take events (a file of unknown size reports every chunk): each
// download's progress waits on the main thread as one event, its newest.
frame::Result<nlohmann::json> download_tool(Invocation& call) {
    const std::string& tool_id = call.args.text("toolId");
    // The key includes the tool id, so two downloads running at once keep separate newest events
    // instead of replacing each other's.
    const std::string progress_key = std::string(downloads::TOOL_DOWNLOAD_PROGRESS_EVENT) + "/" + tool_id;
    // The sink captures the app handle and key by value and discards the emit result, so a failed
    // emit does not end the download.
    auto emit_progress = [app = call.app,
                          progress_key](const downloads::ToolDownloadProgress& progress) mutable {
        (void)app.emit_latest(progress_key, downloads::TOOL_DOWNLOAD_PROGRESS_EVENT,
                              downloads::to_json(progress));
    };
    return as_json(tools::download_tool_blocking(tools::current_tool_folders(), tool_id,
                                                 call.args.text("downloadUrl"), emit_progress));
}

} // namespace

frame::CommandTable launcher_commands() {
    // The two window commands come first from the suite; the rest each act on one tool named by
    // toolId.
    return {
        larkspur::suite::show_main_window_command(),
        larkspur::suite::exit_app_command(),
        {
            .name = "is_tool_installed",
            .args = {text_arg("toolId")},
            .body = [](Invocation& call) {
                return as_json(tools::is_tool_installed(tools::current_tool_folders(), call.args.text("toolId")));
            },
        },
        {
            .name = "launch_tool",
            .args = {text_arg("toolId")},
            .body = [](Invocation& call) {
                return as_null(tools::launch_tool(tools::current_tool_folders(), call.args.text("toolId")));
            },
        },
        {
            .name = "download_tool",
            .args = {text_arg("toolId"), text_arg("downloadUrl")},
            .body = download_tool,
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "delete_tool",
            .args = {text_arg("toolId")},
            .body = [](Invocation& call) {
                return as_json(tools::delete_tool(tools::current_tool_folders(), call.args.text("toolId")));
            },
        },
        {
            .name = "create_tool_shortcut",
            .args = {text_arg("toolId"), text_arg("shortcutName")},
            .body = [](Invocation& call) {
                return as_json(tools::create_tool_shortcut(tools::current_tool_folders(), call.args.text("toolId"),
                                                           call.args.text("shortcutName")));
            },
        },
    };
}

} // namespace larkspur
