/*
 * Routes a launcher command call by its name to the matching body of CommandBodies. String
 * arguments are read first; when a read fails, the call is rejected with the reader's error and
 * the body never runs. Bodies that return a Result are answered through answer(). download_tool
 * instead receives the call itself and answers later. An unknown name returns false and leaves the
 * call untouched.
 */
#include "command_routing.hpp"
#include <frame/command_args.hpp>

namespace larkspur {
namespace {

using frame::read_string_arg;

void answer(frame::CommandCall& call, frame::Result<nlohmann::json> outcome) {
    call.answer(std::move(outcome));
}

} // namespace

bool route_command(frame::CommandCall& call, const CommandBodies& bodies) {
    const std::string& name = call.command();
    const auto& args = call.args();

    if (name == "show_main_window") {
        answer(call, bodies.show_main_window(call.window_label()));
        return true;
    }
    if (name == "exit_app") {
        answer(call, bodies.exit_app());
        return true;
    }
    if (name == "is_tool_installed" || name == "launch_tool") {
        auto tool_id = read_string_arg(args, "toolId", name);
        if (!tool_id)
            call.reject(tool_id.error());
        else
            answer(call, name == "is_tool_installed" ? bodies.is_tool_installed(*tool_id)
                                                     : bodies.launch_tool(*tool_id));
        return true;
    }
    if (name == "download_tool") {
        // The call is moved out here, so this function must not use it afterwards; the body alone
        // answers or rejects it.
        bodies.download_tool(std::move(call));
        return true;
    }
    if (name == "delete_tool") {
        auto tool_id = read_string_arg(args, "toolId", name);
        if (!tool_id)
            call.reject(tool_id.error());
        else
            answer(call, bodies.delete_tool(*tool_id));
        return true;
    }
    if (name == "create_tool_shortcut") {
        auto tool_id = read_string_arg(args, "toolId", name);
        // Arguments are read in order, so a bad toolId rejects the call before shortcutName is
        // read.
        if (!tool_id) {
            call.reject(tool_id.error());
            return true;
        }
        auto shortcut_name = read_string_arg(args, "shortcutName", name);
        if (!shortcut_name)
            call.reject(shortcut_name.error());
        else
            answer(call, bodies.create_tool_shortcut(*tool_id, *shortcut_name));
        return true;
    }
    return false;
}

} // namespace larkspur
