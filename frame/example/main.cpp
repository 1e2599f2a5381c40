// frame_tiny: a fourth program on the frame, as small as a program gets: one window, a few commands, its own
// context. The frame's end-to-end tests drive it, so a change of the frame cannot hide behind the launcher's
// pages. Everything a program's native side is: its commands, its facilities (add-ons) and its configuration.
#include "tiny_context.hpp"
#include <frame/json.hpp>
#include <frame/program.hpp>
#include <larkspur/suite/main_window.hpp>
#include <frame/app_exit.hpp>
#include <frame/single_instance_addon.hpp>
#include <thread>

namespace {

using frame::Invocation;
using nlohmann::json;

frame::CommandTable tiny_commands() {
    return {
        larkspur::suite::show_main_window_command(),
        larkspur::suite::exit_app_command(),
        {
            .name = "echo",
            .args = {frame::text_arg("text"), frame::boolean_arg("flag"), frame::object_arg("record"),
                     frame::array_arg("list")},
            .body = [](Invocation& call) -> frame::Result<json> {
                return json{{"text", call.args.text("text")},
                            {"flag", call.args.boolean("flag")},
                            {"record", call.args.object("record")},
                            {"list", call.args.array("list")},
                            {"window", call.window_label}};
            },
        },
        {
            .name = "echo_later",
            .args = {frame::text_arg("text")},
            .body = [](Invocation& call) -> frame::Result<json> {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return call.args.text("text");
            },
            .runs_on = frame::RunsOn::BlockingPool,
        },
        {
            .name = "refuse",
            .args = {frame::text_arg("text")},
            .body = [](Invocation& call) -> frame::Result<json> { return frame::fail(call.args.text("text")); },
        },
    };
}

} // namespace

int main() {
    frame::run_program({
        .add_ons = {frame::single_instance_addon(larkspur::suite::bring_main_window_forward(tiny::MAIN_WINDOW_LABEL))},
        .commands = tiny_commands(),
        .setup = [](frame::App& app) -> frame::Result<void> {
            frame::install_exit_on_close(app, tiny::MAIN_WINDOW_LABEL);
            return {};
        },
        .build_context = tiny::build_context,
        .failure_text = "error while running FrameTiny",
    });
}
