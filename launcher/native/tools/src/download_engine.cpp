/*
 * Downloads a tool's program into its tool folder. First it checks the address and the tool id,
 * creates the folder and takes the per-tool claim, which stays held while the function runs. It
 * refuses a program that is in use before any request is sent. Each of up to DOWNLOAD_ATTEMPTS
 * attempts probes the size, picks a ranged or a single-stream transfer into "<program>.download",
 * and checks the written size. The first good attempt is renamed over the program. Failed attempts
 * wait and start over; after the last one, temporary and part files are removed and one general
 * failure text is returned.
 */
#include "download_engine.hpp"

#include "download_address.hpp"
#include "http_client.hpp"
#include "output_file.hpp"
#include "progress_reporting.hpp"
#include "range_transfer.hpp"
#include "single_stream_transfer.hpp"
#include "size_probe.hpp"
#include "tool_catalogue.hpp"
#include "tool_claim.hpp"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <frame/utf8.hpp>

namespace larkspur::tools {
namespace {

// An unknown size, or one below RANGED_TRANSFER_THRESHOLD, takes the single-stream path. A
// transfer failure is returned unchanged, and its text is later discarded by the caller's retry
// loop.
frame::Result<std::uint64_t> run_attempt(const HttpClient& client, const ProgressSink& emit_progress,
                                         std::string_view tool_id, std::string_view address,
                                         const std::filesystem::path& temporary_file,
                                         const DownloadTimings& timings) {
    const std::optional<std::uint64_t> total = probe_total_size(client, address, timings.probe_timeout);
    auto transferred =
        total && *total >= RANGED_TRANSFER_THRESHOLD
            ? download_segmented(client, emit_progress, tool_id, address, temporary_file, *total)
            : download_single(client, emit_progress, tool_id, address, temporary_file);
    // The transfer counts what it wrote; only a file that holds exactly that many bytes may replace the
    // program.
    struct stat status {};
    // A stat failure counts as incomplete too. Example: the transfer reports 1000 bytes but the
    // file holds 900, so the attempt fails.
    if (transferred && (::stat(temporary_file.c_str(), &status) != 0 ||
                        static_cast<std::uint64_t>(status.st_size) != *transferred)) {
        return frame::fail(std::string(INCOMPLETE_CONTENT_TEXT));
    }
    return transferred;
}

// After the third failure: the temporary file and every part file, also those of earlier cut-off downloads.
frame::Result<void> remove_download_leftovers(const std::filesystem::path& tool_folder,
                                              const std::filesystem::path& temporary_file) {
    remove_file_quietly(temporary_file);
    std::error_code error;
    // The temporary file is already gone at this point; only the part-file scan depends on reading
    // the folder.
    std::filesystem::directory_iterator entries(tool_folder, error);
    if (error) {
        return frame::fail(frame::system_error_text(error.value()));
    }
    // For "larkspur_x.download" the prefix is "larkspur_x.download.part". Any name that starts
    // with it is removed, whatever follows.
    const std::string part_prefix = temporary_file.filename().native() + ".part";
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().native();
        // Only valid UTF-8 names are compared.
        if (frame::is_valid_utf8(name) && name.starts_with(part_prefix)) {
            remove_file_quietly(entries->path());
        }
        if (error) {
            break;
        }
    }
    return {};
}

// Stats the file again, refuses an empty one (and removes it), repeats the in-use test because the
// program may have been started during the transfer, then renames.
frame::Result<ToolDownloadResult> finalize_download(const ProgressSink& emit_progress,
                                                    std::string_view tool_id, std::string_view file_name,
                                                    const std::filesystem::path& tool_path,
                                                    const std::filesystem::path& temporary_file) {
    struct stat status {};
    if (::stat(temporary_file.c_str(), &status) != 0) {
        return frame::fail(frame::system_error_text(errno));
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    if (size == 0) {
        remove_file_quietly(temporary_file);
        return frame::fail(std::string(EMPTY_CONTENT_TEXT));
    }
    // Linux would let a running program's file be replaced; the launcher refuses, as it does before the
    // transfer.
    if (path_exists(tool_path)) {
        if (auto writable = test_writable(tool_path); !writable) {
            return frame::fail(tool_in_use_text(file_name, writable.error()));
        }
    }
    // The temporary file sits in the program's own folder, so one rename replaces the old program.
    if (std::rename(temporary_file.c_str(), tool_path.c_str()) != 0) {
        return frame::fail(frame::system_error_text(errno));
    }
    // The final event reports the full size as both done and total.
    emit_download_progress(emit_progress, tool_id, size, size);
    return ToolDownloadResult{.path = frame::path_text(tool_path), .bytes = size};
}

} // namespace

std::string tool_in_use_text(std::string_view file_name, std::string_view system_text) {
    return "无法替换旧工具，请先关闭 " + std::string(file_name) + " 后重试: " + std::string(system_text);
}

frame::Result<ToolDownloadResult> download_tool_with_timings(const ToolFolders& folders,
                                                             std::string_view tool_id,
                                                             std::string_view download_url,
                                                             const ProgressSink& emit_progress,
                                                             const DownloadTimings& timings) {
    // The address kind is also used later to build the HTTP client.
    const auto address_kind = check_download_address(download_url);
    if (!address_kind) {
        return frame::fail(address_kind.error());
    }
    const ToolEntry* entry = find_tool(tool_id);
    if (entry == nullptr) {
        return frame::fail(std::string(UNKNOWN_TOOL_TEXT));
    }
    const std::string file_name = exe_file_name(*entry);
    auto tool_path = installed_tool_path(folders, tool_id);
    if (!tool_path) {
        return frame::fail(std::move(tool_path.error()));
    }
    // A path with no relative part or no parent would leave no tool folder to create or claim.
    if (!tool_path->has_relative_path() || !tool_path->has_parent_path()) {
        return frame::fail("无法解析工具目录");
    }
    const std::filesystem::path tool_folder = tool_path->parent_path();
    std::error_code error;
    std::filesystem::create_directories(tool_folder, error);
    if (error) {
        return frame::fail(frame::system_error_text(error.value()));
    }
    // try_claim writes the activity holding the claim into holder: a running download gives the
    // already-running text, any other activity gives the busy text.
    ToolActivity holder = ToolActivity::download;
    const std::optional<ToolClaim> claim =
        ToolClaim::try_claim(*entry, tool_folder, ToolActivity::download, &holder);
    if (!claim) {
        return frame::fail(
            std::string(holder == ToolActivity::download ? DOWNLOAD_ALREADY_RUNNING_TEXT : TOOL_BUSY_TEXT));
    }
    // A running program cannot be replaced: say so before any request is sent.
    if (path_exists(*tool_path)) {
        if (auto writable = test_writable(*tool_path); !writable) {
            return frame::fail(tool_in_use_text(file_name, writable.error()));
        }
    }
    // "larkspur_jsonformat" has no extension, so this gives "larkspur_jsonformat.download". An
    // existing extension would be replaced instead.
    std::filesystem::path temporary_file = *tool_path;
    temporary_file.replace_extension("download");
    if (!frame::is_valid_utf8(temporary_file.filename().native())) {
        return frame::fail("无法解析临时下载文件名");
    }
    // Removes a temporary file left by an earlier run before the client is built.
    remove_file_quietly(temporary_file);

    auto client = build_http_client(*address_kind);
    if (!client) {
        return frame::fail(std::move(client.error()));
    }
    // An attempt's failure text only decides that the attempt failed; three failures give one text for all.
    for (int attempt = 1; attempt <= DOWNLOAD_ATTEMPTS; ++attempt) {
        remove_file_quietly(temporary_file);
        // Each attempt starts over at 0 bytes with an unknown total.
        emit_download_progress(emit_progress, tool_id, 0, std::nullopt);
        auto transferred =
            run_attempt(**client, emit_progress, tool_id, download_url, temporary_file, timings);
        if (transferred) {
            return finalize_download(emit_progress, tool_id, file_name, *tool_path, temporary_file);
        }
        remove_file_quietly(temporary_file);
        // The wait follows every failure, the last one included. With the defaults that is 500 +
        // 1000 + 1500 ms = 3 s in all.
        std::this_thread::sleep_for(timings.attempt_waits[static_cast<std::size_t>(attempt - 1)]);
    }
    // A failed cleanup returns its own system text instead of the general failure text.
    if (auto cleaned = remove_download_leftovers(tool_folder, temporary_file); !cleaned) {
        return frame::fail(std::move(cleaned.error()));
    }
    return frame::fail(std::string(DOWNLOAD_FAILED_TEXT));
}

// The same download with the default timings.
frame::Result<ToolDownloadResult> download_tool_blocking(const ToolFolders& folders, std::string_view tool_id,
                                                         std::string_view download_url,
                                                         const ProgressSink& emit_progress) {
    return download_tool_with_timings(folders, tool_id, download_url, emit_progress, DownloadTimings{});
}

} // namespace larkspur::tools
