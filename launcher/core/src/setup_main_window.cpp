/*
 * Shows and focuses the main window at setup if it exists, and always succeeds.
 */
#include "launcher.hpp"

namespace larkspur {

frame::Result<void> setup_main_window(frame::App& app) {
    if (auto window = app.window(MAIN_WINDOW_LABEL)) {
        (void)window->show();
        (void)window->set_focus();
    }
    return {};
}

} // namespace larkspur
