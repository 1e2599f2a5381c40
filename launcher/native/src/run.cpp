#include "launcher.hpp"
#include <larkspur/suite/main_window.hpp>
#include <frame/single_instance_addon.hpp>
#include <larkspur/config/build_context.hpp>

namespace larkspur {

frame::Result<void> setup_main_window(frame::App& app) {
    if (auto window = app.window(MAIN_WINDOW_LABEL)) {
        (void)window->show();
        (void)window->set_focus();
    }
    return {};
}

frame::Program launcher_program() {
    return {
        // A second start only brings the window forward; its arguments have no effect on the launcher.
        .add_ons = {frame::single_instance_addon(larkspur::suite::bring_main_window_forward(MAIN_WINDOW_LABEL))},
        .commands = launcher_commands(),
        .setup = setup_main_window,
        .build_context = build_context,
        .failure_text = "running the application failed",
    };
}

void run() {
    frame::run_program(launcher_program());
}

} // namespace larkspur
