/*
 * Holds commands and window handlers shared by programs: showing the calling window and announcing
 * it with main_window_shown_event, exiting on request or on a close request, and bringing a
 * labelled window forward again. Every exit path goes through request_app_exit, which ends the
 * process directly when the app's exit fails.
 */
#include <frame/shared_commands.hpp>
#include <frame/json.hpp>
#include <frame/startup.hpp>
#include <frame/trace.hpp>

namespace frame {

Command show_main_window_command() {
    return {
        .name = "show_main_window",
        .args = {},
        .body = [](Invocation& call) -> Result<nlohmann::json> {
            trace_phase("show_main_window");
            // The window is looked up by the caller's label; a call that comes from no known
            // window fails.
            auto window = call.app.window(call.window_label);
            if (!window)
                return fail("show_main_window must be called from a webview window");
            // Showing the calling window cannot fail short of an internal fault, which ends the process.
            if (auto shown = window->show(); !shown)
                fail_fast("show_main_window failed to show window " + call.window_label + ": " + shown.error());
            (void)call.app.emit(main_window_shown_event, nullptr);
            // The emit result is ignored, since the window is already shown by this point.
            return nullptr;
        },
    };
}

Command exit_app_command() {
    return {
        .name = "exit_app",
        .args = {},
        .body = [](Invocation& call) -> Result<nlohmann::json> {
            request_app_exit(call.app);
            return nullptr;
        },
    };
}

void request_app_exit(App& app) {
    // If app.exit reports failure, the process is ended with code 0 anyway.
    if (!app.exit(0))
        end_process(0);
}

WindowEventHandler exit_on_close_requested(App app) {
    // The App is captured by value, and the App passed to the handler is ignored in favour of it.
    return [app](App&, const WindowEvent& event) mutable {
        if (event.kind == WindowEventKind::CloseRequested)
            request_app_exit(app);
    };
}

void install_exit_on_close(App& app, std::string_view label) {
    if (auto window = app.window(label))
        (void)window->listen(exit_on_close_requested(app));
}

void show_main_window_again(App& app, std::string_view label) {
    // Each step's result is ignored, so a failed unminimize or focus still lets the shown event go
    // out.
    auto window = app.window(label);
    if (!window)
        return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
    (void)app.emit(main_window_shown_event, nullptr);
}

SecondInstanceCallback bring_main_window_forward(std::string label) {
    // The second instance's arguments and working folder are ignored; only the labelled window is
    // brought forward.
    return [label = std::move(label)](App& app, std::vector<std::string>, std::string) {
        show_main_window_again(app, label);
    };
}

} // namespace frame
