/*
 * Builds the suite's shared window settings and the commands and callbacks that show the main
 * window or end the program. main_window_options gives a centered, visible window with no
 * decorations, no shadow, a transparent background and drag-and-drop off. show_main_window_command
 * shows the calling webview's own window and then emits main_window_shown_event. exit_app_command
 * asks the app to exit. bring_main_window_forward wraps show_main_window_again as a second-start
 * callback that shows, unminimizes and focuses the labelled window.
 */
#include <frame/app_exit.hpp>
#include <frame/json.hpp>
#include <frame/startup.hpp>
#include <frame/trace.hpp>
#include <larkspur/suite/main_window.hpp>

namespace larkspur::suite {

frame::WindowOptions main_window_options(std::string label, std::string title, double width, double height) {
    frame::WindowOptions window;
    window.label = std::move(label);
    window.title = std::move(title);
    window.width = width;
    window.height = height;
    window.center = true;
    window.decorations = false;
    window.shadow = false;
    window.transparent = true;
    window.drag_drop_enabled = false;
    window.visible = true;
    return window;
}

frame::Command show_main_window_command() {
    return {
        .name = "show_main_window",
        .args = {},
        .body = [](frame::Invocation& call) -> frame::Result<nlohmann::json> {
            frame::trace_phase("show_main_window");
            // The window is looked up by the invoking webview's own label, so a call that does not
            // come from a webview window is refused rather than showing some other window.
            auto window = call.app.window(call.window_label);
            if (!window)
                return frame::fail("show_main_window must be called from a webview window");
            // Showing the calling window cannot fail short of an internal fault, which ends the process.
            if (auto shown = window->show(); !shown)
                frame::fail_fast("show_main_window failed to show window " + call.window_label + ": " + shown.error());
            (void)call.app.emit(main_window_shown_event, nullptr);
            return nullptr;
        },
    };
}

frame::Command exit_app_command() {
    return {
        .name = "exit_app",
        .args = {},
        .body = [](frame::Invocation& call) -> frame::Result<nlohmann::json> {
            frame::request_app_exit(call.app);
            return nullptr;
        },
    };
}

// Unlike the command, a missing window is a silent no-op and every step's result is discarded,
// because this returns void and has no caller to report to.
void show_main_window_again(frame::App& app, std::string_view label) {
    auto window = app.window(label);
    if (!window)
        return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
    (void)app.emit(main_window_shown_event, nullptr);
}

frame::SecondInstanceCallback bring_main_window_forward(std::string label) {
    // The later start's arguments and working folder are accepted and dropped, so only the label
    // matters.
    return [label = std::move(label)](frame::App& app, std::vector<std::string>, std::string) {
        show_main_window_again(app, label);
    };
}

} // namespace larkspur::suite
