#include "editor.hpp"
#include <frame/desktop_facilities.hpp>
#include <frame/file_system_facility.hpp>
#include <frame/json.hpp>
#include <larkspur/suite/main_window.hpp>
#include <frame/app_exit.hpp>
#include <frame/single_instance_addon.hpp>
#include <larkspur/editor/build_context.hpp>

namespace larkspur::editor {

std::optional<frame::Window> editor_window(frame::App& app) {
    return app.window(EDITOR_WINDOW_LABEL);
}

void emit_open_markdown(frame::App& app, std::span<const std::string> args, std::string_view working_folder) {
    auto path = find_markdown_arg(args, working_folder);
    if (!path)
        return;
    // Kept until the Editor page listens: a later start may come while the window or its page is still loading.
    (void)app.emit_until_heard(OPEN_MARKDOWN_FILE_EVENT, *path);
}

// Runs in the running copy; relative paths of the later start are taken against the later start's own working
// folder, which the hand-over carries.
void on_second_instance(frame::App& app, std::vector<std::string> args, std::string cwd) {
    larkspur::suite::show_main_window_again(app, EDITOR_WINDOW_LABEL);
    emit_open_markdown(app, args, cwd);
}

frame::Result<void> setup_editor(frame::App& app) {
    frame::install_exit_on_close(app, EDITOR_WINDOW_LABEL);
    return {};
}

frame::Program editor_program() {
    // One scope: files picked in the open-file dialog widen what the file-system facility reaches.
    auto scope = std::make_shared<frame::PathScope>();
    return {
        .add_ons = {frame::single_instance_addon(on_second_instance), frame::file_system_facility_addon(scope),
                    frame::open_in_browser_addon(), frame::clipboard_addon(), frame::dialog_facility_addon(scope)},
        .commands = editor_commands(),
        .setup = setup_editor,
        .build_context = build_context,
        .failure_text = "error while running LarkspurEditor",
    };
}

void run() {
    frame::run_program(editor_program());
}

} // namespace larkspur::editor
