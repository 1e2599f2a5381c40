#include "launcher.hpp"
#include <frame/startup.hpp>
#include <frame/trace.hpp>

namespace larkspur {

frame::Result<nlohmann::json> show_main_window(frame::App& app, const std::string& calling_window) {
    frame::trace_phase("show_main_window");
    auto window = app.window(calling_window);
    if (!window)
        return frame::fail("show_main_window must be called from a webview window");
    // Showing the calling window cannot fail short of an internal fault, which ends the process.
    if (auto shown = window->show(); !shown)
        frame::fail_fast("show_main_window failed to show window " + calling_window + ": " + shown.error());
    (void)app.emit(MAIN_WINDOW_SHOWN_EVENT, nullptr);
    return nullptr;
}

frame::Result<nlohmann::json> exit_app(frame::App& app) {
    // The loop ends with code 0; only when it has ended already does the process end here.
    if (!app.exit(0))
        frame::end_process(0);
    return nullptr;
}

} // namespace larkspur
