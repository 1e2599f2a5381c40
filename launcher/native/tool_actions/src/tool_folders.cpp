/*
 * Fills ToolFolders from the running program's path: the launcher folder from
 * frame::executable_path as reported, the resource folder from the canonical /proc/self/exe. Each
 * failure leaves its folder empty and records the system's reason.
 */
#include <larkspur/tool_actions/tool_commands.hpp>

#include <frame/user_folders.hpp>

#include <system_error>

namespace larkspur::tools {

ToolFolders current_tool_folders() {
    ToolFolders folders;
    const auto program = frame::executable_path();
    if (!program) {
        folders.launcher_folder_error = program.error();
    } else if (program->has_parent_path()) {
        folders.launcher_folder = program->parent_path();
    }
    std::error_code error;
    const std::filesystem::path canonical_program = std::filesystem::canonical("/proc/self/exe", error);
    if (error) {
        folders.resource_folder_error = frame::system_error_text(error.value());
    } else if (canonical_program.has_parent_path()) {
        folders.resource_folder = canonical_program.parent_path();
    }
    return folders;
}

} // namespace larkspur::tools
