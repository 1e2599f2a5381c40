#pragma once
// The launcher's command table: exact names in a fixed order, each with its argument keys. The bodies are
// passed in, so that the routing can be checked without a window.
#include <frame/app.hpp>
#include <functional>
#include <string>

namespace larkspur {

struct CommandBodies {
    std::function<frame::Result<nlohmann::json>(const std::string& calling_window)> show_main_window;
    std::function<frame::Result<nlohmann::json>()> exit_app;
    std::function<frame::Result<nlohmann::json>(const std::string& tool_id)> is_tool_installed;
    std::function<frame::Result<nlohmann::json>(const std::string& tool_id)> launch_tool;
    // Takes the whole call, unread; reads toolId and downloadUrl itself and answers when the download ends.
    std::function<void(frame::CommandCall call)> download_tool;
    std::function<frame::Result<nlohmann::json>(const std::string& tool_id)> delete_tool;
    std::function<frame::Result<nlohmann::json>(const std::string& tool_id, const std::string& shortcut_name)>
        create_tool_shortcut;
};

// Compares the name with the seven command names in table order (byte for byte). No match: false, and the
// call is not touched. A match: reads the arguments (first failing key rejects the call before the body
// runs), runs the body and answers its value or its text; true.
bool route_command(frame::CommandCall& call, const CommandBodies& bodies);

} // namespace larkspur
