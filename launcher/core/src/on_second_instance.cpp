#include "launcher.hpp"

namespace larkspur {

void on_second_instance(frame::App& app, std::vector<std::string>, std::string) {
    // The second start's arguments have no effect on the launcher: it only brings its window forward.
    auto window = app.window(MAIN_WINDOW_LABEL);
    if (!window)
        return;
    (void)window->show();
    (void)window->unminimize();
    (void)window->set_focus();
    (void)app.emit(MAIN_WINDOW_SHOWN_EVENT, nullptr);
}

} // namespace larkspur
