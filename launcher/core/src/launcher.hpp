#pragma once
// The launcher's native frame: start-up, the setup hook, the command dispatcher, the second-start callback
// and the two frame commands.
#include <frame/app.hpp>

namespace larkspur {

inline constexpr const char* MAIN_WINDOW_LABEL = "mainWin";
inline constexpr const char* MAIN_WINDOW_SHOWN_EVENT = "main-window-shown";

// Builds and runs the application; does not return while the program runs.
[[noreturn]] void run();

frame::Result<void> setup_main_window(frame::App& app);
bool dispatch_command(frame::App& app, frame::CommandCall& call);
void on_second_instance(frame::App& app, std::vector<std::string> arguments, std::string working_folder);

// Commands shared by all three programs.
frame::Result<nlohmann::json> show_main_window(frame::App& app, const std::string& calling_window);
frame::Result<nlohmann::json> exit_app(frame::App& app);

} // namespace larkspur
