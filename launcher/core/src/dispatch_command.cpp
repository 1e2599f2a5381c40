#include "command_routing.hpp"
#include "launcher.hpp"
#include <frame/async_runtime.hpp>
#include <frame/command_args.hpp>
#include <larkspur/tools/tool_commands.hpp>
#include <memory>
#include <string>

namespace larkspur {
namespace {

template <class Record> frame::Result<nlohmann::json> as_json(frame::Result<Record> outcome) {
    if (!outcome)
        return frame::fail(outcome.error());
    return tools::to_json(*outcome);
}

frame::Result<nlohmann::json> as_null(frame::Result<void> outcome) {
    if (!outcome)
        return frame::fail(outcome.error());
    return nullptr;
}

// download_tool: the call moves into a task on the blocking pool; progress goes out through the event bus
// from whichever thread reports it, and the answer is sent from the pool thread (the frame carries it to the
// page).
void start_download(frame::App app, frame::CommandCall call) {
    auto owned = std::make_shared<frame::CommandCall>(std::move(call));
    frame::spawn_blocking([app, owned]() mutable {
        auto& call = *owned;
        auto tool_id = frame::read_string_arg(call.args(), "toolId", call.command());
        if (!tool_id) {
            call.reject(tool_id.error());
            return;
        }
        auto download_url = frame::read_string_arg(call.args(), "downloadUrl", call.command());
        if (!download_url) {
            call.reject(download_url.error());
            return;
        }
        // A transfer may report far faster than the window can take events (a file of unknown size reports
        // every chunk): each download's progress waits on the main thread as one event, its newest.
        const std::string progress_key = std::string(tools::TOOL_DOWNLOAD_PROGRESS_EVENT) + "/" + *tool_id;
        auto emit_progress = [app, progress_key](const tools::ToolDownloadProgress& progress) mutable {
            (void)app.emit_latest(progress_key, tools::TOOL_DOWNLOAD_PROGRESS_EVENT,
                                  tools::to_json(progress));
        };
        call.answer(as_json(tools::download_tool_blocking(tools::current_tool_folders(), *tool_id,
                                                          *download_url, emit_progress)));
    });
}

} // namespace

bool dispatch_command(frame::App& app, frame::CommandCall& call) {
    CommandBodies bodies{
        .show_main_window = [&app](const std::string& window) { return show_main_window(app, window); },
        .exit_app = [&app] { return exit_app(app); },
        .is_tool_installed =
            [](const std::string& tool_id) {
                return as_json(tools::is_tool_installed(tools::current_tool_folders(), tool_id));
            },
        .launch_tool =
            [](const std::string& tool_id) {
                return as_null(tools::launch_tool(tools::current_tool_folders(), tool_id));
            },
        .download_tool = [&app](frame::CommandCall moved) { start_download(app, std::move(moved)); },
        .delete_tool =
            [](const std::string& tool_id) {
                return as_json(tools::delete_tool(tools::current_tool_folders(), tool_id));
            },
        .create_tool_shortcut =
            [](const std::string& tool_id, const std::string& shortcut_name) {
                return as_json(
                    tools::create_tool_shortcut(tools::current_tool_folders(), tool_id, shortcut_name));
            },
    };
    return route_command(call, bodies);
}

} // namespace larkspur
