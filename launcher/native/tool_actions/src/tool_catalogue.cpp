/*
 * Looks tools up in the fixed TOOL_CATALOGUE and works out where they are on disk: find_tool maps
 * an id to its row, installed_tool_path builds the install path under the launcher folder, and
 * resolve_tool_location tries bundled copies before that path to report a path and its source.
 * refuse_linked_folder guards the folders the launcher writes to against symbolic links.
 */
#include "tool_catalogue.hpp"

#include <larkspur/downloads/output_file.hpp>

#include <frame/utf8.hpp>
#include <sys/stat.h>
#include <vector>

namespace larkspur::tools {

const ToolEntry* find_tool(std::string_view id) {
    for (const ToolEntry& entry : TOOL_CATALOGUE) {
        if (entry.id == id) {
            return &entry;
        }
    }
    return nullptr;
}

// Pointer difference within the array, so entry must be a row of TOOL_CATALOGUE itself, such as
// the pointer find_tool returns.
std::size_t catalogue_index(const ToolEntry& entry) {
    return static_cast<std::size_t>(&entry - TOOL_CATALOGUE.data());
}

frame::Result<void> refuse_linked_folder(const std::filesystem::path& folder, std::string_view what) {
    struct stat status {};
    // lstat looks at the link itself, not its target; a failed lstat, as for a missing folder, is
    // no refusal.
    if (::lstat(folder.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        return frame::fail(std::string(what) + "是符号链接,不会写入: " + frame::path_text(folder));
    }
    return {};
}

std::string exe_file_name(const ToolEntry& entry) {
    return std::string(entry.executable);
}

frame::Result<std::filesystem::path> installed_tool_path(const ToolFolders& folders, std::string_view id) {
    const ToolEntry* entry = find_tool(id);
    if (entry == nullptr) {
        return frame::fail(std::string(UNKNOWN_TOOL_TEXT));
    }
    // An empty launcher folder fails with the reason current_tool_folders recorded, or with a
    // fixed text when none was recorded.
    if (folders.launcher_folder.empty()) {
        return frame::fail(folders.launcher_folder_error.empty() ? std::string("无法解析安装目录")
                                                                 : folders.launcher_folder_error);
    }
    return folders.launcher_folder / "tools" / entry->id / exe_file_name(*entry);
}

std::string_view source_text(ToolSource source) {
    switch (source) {
    case ToolSource::bundled:
        return "bundled";
    case ToolSource::installed:
        return "installed";
    case ToolSource::missing:
        break;
    }
    return "missing";
}

frame::Result<ToolLocation> resolve_tool_location(const ToolFolders& folders, std::string_view id) {
    const ToolEntry* entry = find_tool(id);
    if (entry == nullptr) {
        return frame::fail(std::string(UNKNOWN_TOOL_TEXT));
    }
    if (entry->bundled) {
        const std::filesystem::path& resources = folders.resource_folder;
        if (resources.empty()) {
            return frame::fail(folders.resource_folder_error.empty() ? std::string("无法解析资源目录")
                                                                     : folders.resource_folder_error);
        }
        const std::string file_name = exe_file_name(*entry);
        const std::filesystem::path tail = std::filesystem::path("tools") / entry->id / file_name;
        // The order decides which copy wins: <resources>/resources/tools/<id>/<exe>, then
        // <resources>/tools/<id>/<exe>, then the same under the parent's resources folder.
        std::vector<std::filesystem::path> candidates{resources / "resources" / tail, resources / tail};
        if (resources.has_relative_path()) { // the folder has a parent: it is not the file-system root
            candidates.push_back(resources.parent_path() / "resources" / tail);
        }
        for (const std::filesystem::path& candidate : candidates) {
            if (downloads::path_exists(candidate)) {
                return ToolLocation{candidate, ToolSource::bundled};
            }
        }
    }
    // Rows that are not bundled, and bundled rows with no copy found, fall through to here; an
    // existing file gives "installed", otherwise "missing" with the path the tool would have.
    auto install_path = installed_tool_path(folders, id);
    if (!install_path) {
        return frame::fail(std::move(install_path.error()));
    }
    const ToolSource source =
        downloads::path_exists(*install_path) ? ToolSource::installed : ToolSource::missing;
    return ToolLocation{std::move(*install_path), source};
}

} // namespace larkspur::tools
