/*
 * Deletes a downloaded tool. It resolves where the tool lies, refuses unknown, bundled or missing
 * tools, a path it cannot split, and a tool folder that is a link, then takes a claim on the tool
 * folder and fails with the busy text when that claim cannot be had. The program file is handled
 * before the folder, so a tool that is running turns the whole delete into a refusal and keeps
 * every file. Every failure answers a text for the page, and success answers the removed folder's
 * path.
 */
#include "tool_catalogue.hpp"
#include "tool_claim.hpp"

#include <larkspur/downloads/output_file.hpp>

#include <cerrno>
#include <frame/utf8.hpp>
#include <unistd.h>

namespace larkspur::tools {

frame::Result<ToolDeleteResult> delete_tool(const ToolFolders& folders, std::string_view tool_id) {
    auto location = resolve_tool_location(folders, tool_id);
    if (!location) {
        return frame::fail(std::move(location.error()));
    }
    const ToolEntry* entry = find_tool(tool_id);
    if (entry == nullptr) {
        return frame::fail(std::string(UNKNOWN_TOOL_TEXT));
    }
    // Both the location and the catalogue row are checked, so a bundled row is refused even when
    // its program was found at the install path.
    if (location->source == ToolSource::bundled || entry->bundled) {
        return frame::fail("内置工具不能删除");
    }
    if (location->source == ToolSource::missing) {
        return frame::fail("工具未安装");
    }
    const std::filesystem::path& path = location->path;
    // A path with no parent would name no folder to remove, so it is refused before remove_all can
    // be given one.
    if (!path.has_relative_path() || !path.has_parent_path()) {
        return frame::fail("无法解析工具目录");
    }
    const std::filesystem::path tool_folder = path.parent_path();
    if (auto own = refuse_linked_folder(tool_folder, TOOL_FOLDER_WORD); !own) {
        return frame::fail(std::move(own.error()));
    }
    const std::optional<ToolClaim> claim = ToolClaim::try_claim(*entry, tool_folder, ToolActivity::action);
    if (!claim) {
        return frame::fail(std::string(TOOL_BUSY_TEXT));
    }
    if (downloads::path_exists(path)) {
        // Linux would remove a running program's file; the launcher refuses, so a running tool keeps its
        // files.
        auto removed = downloads::test_writable(path);
        // The unlink is tried only once test_writable has succeeded; an unlink failure is turned
        // into the system text for errno.
        if (removed && ::unlink(path.c_str()) != 0) {
            removed = frame::fail(frame::system_error_text(errno));
        }
        if (!removed) {
            return frame::fail("无法删除工具，请先关闭后重试: " + removed.error());
        }
    }
    // Leftovers such as partial downloads go with the folder, while the shared tools folder above
    // it stays.
    if (downloads::path_exists(tool_folder)) {
        std::error_code error;
        std::filesystem::remove_all(tool_folder, error);
        if (error) {
            return frame::fail("无法删除工具目录，请先关闭工具后重试: " +
                               frame::system_error_text(error.value()));
        }
    }
    return ToolDeleteResult{.path = frame::path_text(tool_folder)};
}

} // namespace larkspur::tools
