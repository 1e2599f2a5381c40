#pragma once
// The main window as every program of the suite has it: its options, the commands its page calls
// (show_main_window, exit_app), the event "main-window-shown", and bringing it forward on a later start.
#include <frame/app.hpp>
#include <frame/command_table.hpp>
#include <frame/single_instance_addon.hpp>
#include <frame/window_options.hpp>
#include <string>
#include <string_view>

namespace larkspur::suite {

inline constexpr const char* main_window_shown_event = "main-window-shown";

// The main window every program of the suite opens at start: the page "/", centred, frameless, transparent,
// without shadow or native file drop, visible from creation. Each program gives its label, title and size.
frame::WindowOptions main_window_options(std::string label, std::string title, double width, double height);

// show_main_window: shows the window whose page called (neither focus nor un-minimize), emits
// "main-window-shown" with null and answers null. A window that cannot be shown is an internal fault.
frame::Command show_main_window_command();

// exit_app: frame::request_app_exit, answers null.
frame::Command exit_app_command();

// The second-start callback for a main window: the second start's arguments and working folder are not
// used; the window with this label, if there is one, is shown, un-minimized and focused, and
// "main-window-shown" is emitted. Every failure is ignored.
frame::SecondInstanceCallback bring_main_window_forward(std::string label);

// Does what bring_main_window_forward's callback does, for use inside a program's own callback.
void show_main_window_again(frame::App& app, std::string_view label);

} // namespace larkspur::suite
