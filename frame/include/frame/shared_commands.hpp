#pragma once
// The frame pieces every program of the suite uses the same way: the commands show_main_window and exit_app,
// the event "main-window-shown", the second-start callback for a named main window, and the exit-on-close
// handler with the exit request behind it.
#include <frame/app.hpp>
#include <frame/command_table.hpp>
#include <frame/single_instance_addon.hpp>
#include <string>
#include <string_view>

namespace frame {

inline constexpr const char* main_window_shown_event = "main-window-shown";

// show_main_window: shows the window whose page called (neither focus nor un-minimize), emits
// "main-window-shown" with null and answers null. A window that cannot be shown is an internal fault.
Command show_main_window_command();

// exit_app: request_app_exit, answers null.
Command exit_app_command();

// Asks the event loop to end with exit code 0 and returns. Only when the loop has ended already does it end
// the process with code 0 at once.
void request_app_exit(App& app);

// A window listener that asks for the exit (request_app_exit) when its window is asked to close, and ignores
// every other event; the close goes on as without it.
WindowEventHandler exit_on_close_requested(App app);

// Installs exit_on_close_requested on the window with this label; without such a window, does nothing.
void install_exit_on_close(App& app, std::string_view label);

// The second-start callback for a main window: the second start's arguments and working folder are not
// used; the window with this label, if there is one, is shown, un-minimized and focused, and
// "main-window-shown" is emitted. Every failure is ignored.
SecondInstanceCallback bring_main_window_forward(std::string label);

// Does what bring_main_window_forward's callback does, for use inside a program's own callback.
void show_main_window_again(App& app, std::string_view label);

} // namespace frame
