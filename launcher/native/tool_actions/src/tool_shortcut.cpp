/*
 * Creates a desktop menu entry for a tool. create_tool_shortcut resolves the tool, refuses missing
 * tools and a tool folder that is a link, and claims the tool folder. When the program was found
 * among the bundled resources rather than at the install path, it first copies that program to the
 * install path as a new file. write_desktop_entry then writes the entry into LarkspurTool under
 * the user's applications data folder, with the sanitised shortcut name as its file name. Each
 * failing step returns a text, and most entry-writing failures share one message.
 */
#include "desktop_entry.hpp"
#include "shortcut_name.hpp"
#include "tool_catalogue.hpp"
#include "tool_claim.hpp"

#include <larkspur/downloads/output_file.hpp>

#include <frame/atomic_write.hpp>
#include <frame/regular_file.hpp>
#include <frame/user_folders.hpp>
#include <frame/utf8.hpp>

#include <sys/stat.h>

namespace larkspur::tools {
namespace {

// Answered for most entry-writing failures, whatever the cause, so the page shows one message for
// them.
constexpr std::string_view SHORTCUT_FAILED_TEXT = "快捷方式创建失败，请确认工具已下载或安装后重试";

// stat follows links, so a link to a regular file counts as a plain file; a missing path or a
// failing stat answers false.
bool is_plain_file(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool is_existing_folder(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The entry is replaced whole, so a menu never reads half an entry and an older entry of the same name is
// replaced at once. The name and the paths are only data in the file.
frame::Result<std::filesystem::path> write_desktop_entry(const std::filesystem::path& program,
                                                         const std::filesystem::path& working_folder,
                                                         const std::string& name) {
    // Checked before anything is created, so a missing program or working folder leaves no
    // shortcut folder behind.
    if (!is_plain_file(program) || !is_existing_folder(working_folder)) {
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    const auto data_folder = frame::xdg_folder("XDG_DATA_HOME", ".local/share");
    if (!data_folder) {
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    const std::filesystem::path shortcut_folder = *data_folder / "applications" / "LarkspurTool";
    // Checked before create_directories, so a shortcut folder that is a link is refused with a
    // text naming it instead of being written into.
    if (auto own = refuse_linked_folder(shortcut_folder, SHORTCUT_FOLDER_WORD); !own) {
        return frame::fail(std::move(own.error()));
    }
    std::error_code error;
    std::filesystem::create_directories(shortcut_folder, error);
    if (error) {
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    // Written beside and renamed over: a link at the entry's name is replaced, never written through.
    const std::filesystem::path shortcut = shortcut_folder / (name + ".desktop");
    // Mode 0644 makes the entry readable by everyone and writable by its owner only.
    if (!frame::replace_file_at(shortcut, desktop_entry_text(name, program, working_folder), 0644)) {
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    return shortcut;
}

} // namespace

frame::Result<ToolShortcutResult> create_tool_shortcut(const ToolFolders& folders, std::string_view tool_id,
                                                       std::string_view shortcut_name) {
    // Resolving first means an unknown or unreadable tool answers its own text before anything
    // else is looked at.
    auto location = resolve_tool_location(folders, tool_id);
    if (!location) {
        return frame::fail(std::move(location.error()));
    }
    if (location->source == ToolSource::missing) {
        return frame::fail("工具未安装");
    }
    const ToolEntry* entry = find_tool(tool_id);
    if (entry == nullptr) {
        return frame::fail(std::string(UNKNOWN_TOOL_TEXT));
    }
    // The install path is where a downloaded copy lives; for a bundled tool it can differ from
    // location->path, which may lie among the resources.
    auto install_path = installed_tool_path(folders, tool_id);
    if (!install_path) {
        return frame::fail(std::move(install_path.error()));
    }
    if (auto own = refuse_linked_folder(install_path->parent_path(), TOOL_FOLDER_WORD); !own) {
        return frame::fail(std::move(own.error()));
    }
    const std::optional<ToolClaim> claim =
        ToolClaim::try_claim(*entry, install_path->parent_path(), ToolActivity::action);
    if (!claim) {
        return frame::fail(std::string(TOOL_BUSY_TEXT));
    }

    // The shortcut always points at the install path, never among the launcher's own files: a bundled program
    // found elsewhere is copied there first.
    std::filesystem::path target = location->path;
    if (location->source == ToolSource::bundled) {
        std::error_code error;
        // Any error from equivalent, such as a path that does not exist yet, counts as not the
        // same file.
        const bool same_file = std::filesystem::equivalent(*install_path, location->path, error) && !error;
        // A copy is made only when the install path is a different file and nothing is at it yet,
        // so a copy already there is kept and a second call copies nothing.
        if (!same_file && *install_path != location->path && !downloads::path_exists(*install_path)) {
            if (!install_path->has_relative_path() || !install_path->has_parent_path()) {
                return frame::fail("无法解析工具目录");
            }
            std::filesystem::create_directories(install_path->parent_path(), error);
            if (error) {
                return frame::fail(frame::system_error_text(error.value()));
            }
            // Checked again after create_directories, because the folder may only now exist or may
            // have changed since the first check.
            if (auto own = refuse_linked_folder(install_path->parent_path(), TOOL_FOLDER_WORD); !own) {
                return frame::fail(std::move(own.error()));
            }
            // A new file only, never through a link or over anything at its name.
            auto program = frame::read_regular_file(location->path);
            // The program is read whole and written with mode 0755 so it can run; a read failure
            // is carried through as the copy's error.
            auto copied = program ? frame::create_file_atomically(*install_path, *program, 0755)
                                  : frame::Result<void>(frame::fail(std::move(program.error())));
            if (!copied) {
                return frame::fail("无法准备内置工具快捷方式文件: " + copied.error());
            }
        }
        // From here the shortcut names the install path, also when the copy was skipped because
        // the file was already there.
        target = std::move(*install_path);
    }
    if (!target.has_relative_path() || !target.has_parent_path()) {
        return frame::fail("无法解析工具目录");
    }
    // The program's own folder becomes the entry's working folder.
    auto shortcut = write_desktop_entry(target, target.parent_path(), sanitise_shortcut_name(shortcut_name));
    if (!shortcut) {
        return frame::fail(std::move(shortcut.error()));
    }
    return ToolShortcutResult{.path = frame::path_text(*shortcut)};
}

} // namespace larkspur::tools
