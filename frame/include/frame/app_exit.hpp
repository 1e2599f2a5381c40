#pragma once
// Ending a program: the exit request, and the window listener that asks for it when its window is asked to close.
#include <frame/app.hpp>
#include <string_view>

namespace frame {

// Asks the event loop to end with exit code 0 and returns. Only when the loop has ended already does it end
// the process with code 0 at once.
void request_app_exit(App& app);

// A window listener that asks for the exit (request_app_exit) when its window is asked to close, and ignores
// every other event; the close goes on as without it.
WindowEventHandler exit_on_close_requested(App app);

// Installs exit_on_close_requested on the window with this label; without such a window, does nothing.
void install_exit_on_close(App& app, std::string_view label);

} // namespace frame
