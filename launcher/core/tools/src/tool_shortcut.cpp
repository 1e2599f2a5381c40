/*
 * Creates a desktop menu entry for an installed tool. create_tool_shortcut resolves where the
 * tool's program is and holds a claim on the tool. It copies a bundled program to its install path
 * when needed, then write_desktop_entry writes the entry atomically under the user's data folder.
 * Failures come back as fixed texts, most of them the same shortcut-failed text.
 */
#include "desktop_entry.hpp"
#include "output_file.hpp"
#include "path_text.hpp"
#include "shortcut_name.hpp"
#include "tool_catalogue.hpp"
#include "tool_claim.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspur::tools {
namespace {

constexpr std::string_view SHORTCUT_FAILED_TEXT = "快捷方式创建失败，请确认工具已下载或安装后重试";

// $XDG_DATA_HOME, or ~/.local/share when it is unset, empty or not absolute.
frame::Result<std::filesystem::path> user_data_folder() {
    // Only an absolute value counts, and its path is used as is, without the .local/share suffix.
    if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home != nullptr && data_home[0] == '/') {
        return std::filesystem::path(data_home);
    }
    std::filesystem::path home;
    if (const char* home_variable = std::getenv("HOME");
        home_variable != nullptr && home_variable[0] == '/') {
        home = home_variable;
    } else {
        // Falls back to the password database when HOME is unusable; a lookup that fails, or that
        // needs more than the 4096-byte buffer, ends in the shortcut-failed text.
        passwd entry{};
        passwd* found = nullptr;
        char buffer[4096];
        if (::getpwuid_r(::getuid(), &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr ||
            found->pw_dir == nullptr) {
            return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
        }
        home = found->pw_dir;
    }
    return home / ".local" / "share";
}

bool is_plain_file(const std::filesystem::path& path) {
    // stat follows links, so a link to a regular file or to a folder passes these checks.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

bool is_existing_folder(const std::filesystem::path& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// Writes the entry beside its final name and renames it into place, so a menu never reads half an entry and
// an older entry of the same name is replaced whole. The name and the paths are only data in the file.
frame::Result<std::filesystem::path> write_desktop_entry(const std::filesystem::path& program,
                                                         const std::filesystem::path& working_folder,
                                                         const std::string& name) {
    if (!is_plain_file(program) || !is_existing_folder(working_folder)) {
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    auto data_folder = user_data_folder();
    if (!data_folder) {
        return data_folder;
    }
    const std::filesystem::path shortcut_folder = *data_folder / "applications" / "LarkspurTool";
    std::error_code error;
    std::filesystem::create_directories(shortcut_folder, error);
    if (error) {
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    // The name is used in the file name as given; the caller sanitises it first.
    const std::filesystem::path shortcut = shortcut_folder / (name + ".desktop");
    // The temporary file sits in the same folder, so the rename stays on one file system and
    // replaces an old entry in one step.
    std::string pending = (shortcut_folder / ".larkspur-shortcut-XXXXXX").native();
    const int descriptor = ::mkostemp(pending.data(), O_CLOEXEC);
    if (descriptor < 0) {
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    const std::string text = desktop_entry_text(name, program, working_folder);
    std::size_t offset = 0;
    // Permissions are set before any byte is written; a failed fchmod skips the writing and falls
    // through to the shared clean-up.
    bool written = ::fchmod(descriptor, 0644) == 0;
    while (written && offset < text.size()) {
        // Partial writes advance offset and loop again; EINTR retries, and an error or a zero-byte
        // write stops the loop.
        const ssize_t count = ::write(descriptor, text.data() + offset, text.size() - offset);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        written = count > 0;
        offset += written ? static_cast<std::size_t>(count) : 0;
    }
    // close runs even after a failed write, and a failed close also counts as a failed write.
    written = ::close(descriptor) == 0 && written;
    if (!written || std::rename(pending.c_str(), shortcut.c_str()) != 0) {
        // The temporary file is removed on any failure after mkostemp, whether writing, closing or
        // renaming failed.
        remove_file_quietly(pending);
        return frame::fail(std::string(SHORTCUT_FAILED_TEXT));
    }
    return shortcut;
}

} // namespace

frame::Result<ToolShortcutResult> create_tool_shortcut(const ToolFolders& folders, std::string_view tool_id,
                                                       std::string_view shortcut_name) {
    auto location = resolve_tool_location(folders, tool_id);
    if (!location) {
        return frame::fail(std::move(location.error()));
    }
    // A tool found nowhere fails before any claim is taken.
    if (location->source == ToolSource::missing) {
        return frame::fail("工具未安装");
    }
    const ToolEntry* entry = find_tool(tool_id);
    if (entry == nullptr) {
        return frame::fail(std::string(UNKNOWN_TOOL_TEXT));
    }
    auto install_path = installed_tool_path(folders, tool_id);
    if (!install_path) {
        return frame::fail(std::move(install_path.error()));
    }
    const std::optional<ToolClaim> claim =
        ToolClaim::try_claim(*entry, install_path->parent_path(), ToolActivity::action);
    // The claim is held until this function returns; meanwhile another download, removal or
    // shortcut of the tool is answered busy.
    if (!claim) {
        return frame::fail(std::string(TOOL_BUSY_TEXT));
    }

    // The shortcut always points at the install path, never among the launcher's own files: a bundled program
    // found elsewhere is copied there first.
    std::filesystem::path target = location->path;
    if (location->source == ToolSource::bundled) {
        std::error_code error;
        // equivalent sets error when either path does not exist, and same_file is then false.
        const bool same_file = std::filesystem::equivalent(*install_path, location->path, error) && !error;
        // An install path that already exists is kept as is and is not overwritten by the bundled
        // copy.
        if (!same_file && *install_path != location->path && !path_exists(*install_path)) {
            if (!install_path->has_relative_path() || !install_path->has_parent_path()) {
                return frame::fail("无法解析工具目录");
            }
            std::filesystem::create_directories(install_path->parent_path(), error);
            if (error) {
                return frame::fail(frame::system_error_text(error.value()));
            }
            std::filesystem::copy_file(location->path, *install_path, error);
            if (error) {
                return frame::fail("无法准备内置工具快捷方式文件: " +
                                   frame::system_error_text(error.value()));
            }
        }
        target = std::move(*install_path);
    }
    // A path without a parent, such as a bare root, cannot give the working folder.
    if (!target.has_relative_path() || !target.has_parent_path()) {
        return frame::fail("无法解析工具目录");
    }
    // The working folder is the program's own folder.
    auto shortcut = write_desktop_entry(target, target.parent_path(), sanitise_shortcut_name(shortcut_name));
    if (!shortcut) {
        return frame::fail(std::move(shortcut.error()));
    }
    // The reported path goes through path_text, so any bytes that are not valid UTF-8 become
    // U+FFFD.
    return ToolShortcutResult{.path = path_text(*shortcut)};
}

} // namespace larkspur::tools
