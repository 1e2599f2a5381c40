/*
 * Lets a window's close request end the program: the handler asks the app to exit with status 0
 * and calls end_process(0) when the app refuses.
 */
#include <frame/app_exit.hpp>
#include <frame/startup.hpp>

namespace frame {

void request_app_exit(App& app) {
    if (!app.exit(0))
        end_process(0);
}

WindowEventHandler exit_on_close_requested(App app) {
    return [app](App&, const WindowEvent& event) mutable {
        if (event.kind == WindowEventKind::CloseRequested)
            request_app_exit(app);
    };
}

// The handler's listen result is dropped, and nothing is installed when no window has this label.
void install_exit_on_close(App& app, std::string_view label) {
    if (auto window = app.window(label))
        (void)window->listen(exit_on_close_requested(app));
}

} // namespace frame
