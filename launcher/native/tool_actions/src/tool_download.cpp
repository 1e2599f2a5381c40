/*
 * Runs the download_tool command: it checks the address and the tool id, creates and checks the
 * tool's folder, takes the tool's claim so that no other download, removal or shortcut of the tool
 * runs alongside, and then hands the work to downloads::download_program. download_tool_blocking
 * is the same call with default DownloadTimings.
 */
#include "tool_download.hpp"

#include "tool_catalogue.hpp"
#include "tool_claim.hpp"

#include <larkspur/downloads/output_file.hpp>

#include <frame/utf8.hpp>

namespace larkspur::tools {

frame::Result<ToolDownloadResult> download_tool_with_timings(const ToolFolders& folders,
                                                             std::string_view tool_id,
                                                             std::string_view download_url,
                                                             const downloads::ProgressSink& emit_progress,
                                                             const downloads::DownloadTimings& timings) {
    const auto address_kind = downloads::check_download_address(download_url);
    if (!address_kind) {
        return frame::fail(address_kind.error());
    }
    const ToolEntry* entry = find_tool(tool_id);
    if (entry == nullptr) {
        return frame::fail(std::string(UNKNOWN_TOOL_TEXT));
    }
    auto tool_path = installed_tool_path(folders, tool_id);
    if (!tool_path) {
        return frame::fail(std::move(tool_path.error()));
    }
    // A path with no relative part or no parent leaves no tool folder to create or to lock.
    if (!tool_path->has_relative_path() || !tool_path->has_parent_path()) {
        return frame::fail("无法解析工具目录");
    }
    const std::filesystem::path tool_folder = tool_path->parent_path();
    std::error_code error;
    // The folder must exist before the claim is taken, because the claim's lock file is made
    // inside it.
    std::filesystem::create_directories(tool_folder, error);
    if (error) {
        return frame::fail(frame::system_error_text(error.value()));
    }
    // Checked after creating, so a symbolic link standing where the tool folder should be is
    // refused before any file is written through it.
    if (auto own = refuse_linked_folder(tool_folder, TOOL_FOLDER_WORD); !own) {
        return frame::fail(std::move(own.error()));
    }
    // try_claim fills in the activity that refused the claim: another download gets
    // DOWNLOAD_ALREADY_RUNNING_TEXT, a removal or shortcut gets TOOL_BUSY_TEXT.
    ToolActivity holder = ToolActivity::download;
    const std::optional<ToolClaim> claim =
        ToolClaim::try_claim(*entry, tool_folder, ToolActivity::download, &holder);
    if (!claim) {
        return frame::fail(
            std::string(holder == ToolActivity::download ? DOWNLOAD_ALREADY_RUNNING_TEXT : TOOL_BUSY_TEXT));
    }
    // A running program cannot be replaced: say so before any request is sent.
    if (downloads::path_exists(*tool_path)) {
        if (auto writable = downloads::test_writable(*tool_path); !writable) {
            return frame::fail(downloads::tool_in_use_text(exe_file_name(*entry), writable.error()));
        }
    }
    // The claim is a local, so it stays held until this function returns and covers the whole
    // download.
    auto bytes =
        downloads::download_program(*tool_path, *address_kind, download_url, tool_id, emit_progress, timings);
    if (!bytes) {
        return frame::fail(std::move(bytes.error()));
    }
    return ToolDownloadResult{.path = frame::path_text(*tool_path), .bytes = *bytes};
}

frame::Result<ToolDownloadResult> download_tool_blocking(const ToolFolders& folders, std::string_view tool_id,
                                                         std::string_view download_url,
                                                         const downloads::ProgressSink& emit_progress) {
    return download_tool_with_timings(folders, tool_id, download_url, emit_progress,
                                      downloads::DownloadTimings{});
}

} // namespace larkspur::tools
