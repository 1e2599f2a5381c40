/*
 * Downloads one program to a temporary file beside it and moves that file into place.
 * download_program builds the HTTP client and runs up to DOWNLOAD_ATTEMPTS attempts. Each attempt
 * probes the size, picks a segmented or a single-stream transfer, and must produce a file whose
 * size matches the byte count. The first good attempt is finalized by renaming over the program;
 * after the last failure the temporary and part files are swept and one generic text is returned.
 */
#include <larkspur/downloads/download_engine.hpp>

#include "http_client.hpp"
#include "progress_reporting.hpp"
#include "range_transfer.hpp"
#include "single_stream_transfer.hpp"
#include "size_probe.hpp"

#include <larkspur/downloads/output_file.hpp>

#include <cerrno>
#include <cstdio>
#include <frame/utf8.hpp>
#include <sys/stat.h>
#include <thread>

namespace larkspur::downloads {
namespace {

frame::Result<std::uint64_t> run_attempt(const HttpClient& client, const ProgressSink& emit_progress,
                                         std::string_view tool_id, std::string_view address,
                                         const std::filesystem::path& temporary_file,
                                         const DownloadTimings& timings) {
    // A missing size, or one below RANGED_TRANSFER_THRESHOLD, takes the single stream; the
    // segmented path needs the total to plan its ranges.
    const std::optional<std::uint64_t> total = probe_total_size(client, address, timings.probe_timeout);
    auto transferred =
        total && *total >= RANGED_TRANSFER_THRESHOLD
            ? download_segmented(client, emit_progress, tool_id, address, temporary_file, *total)
            : download_single(client, emit_progress, tool_id, address, temporary_file);
    // The transfer counts what it wrote; only a file that holds exactly that many bytes may replace the
    // program.
    struct stat status {};
    // A failed transfer passes through unchanged; a short or over-long file fails even when the
    // transfer itself reported success.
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
    std::filesystem::directory_iterator entries(tool_folder, error);
    if (error) {
        return frame::fail(frame::system_error_text(error.value()));
    }
    // For "tool.download" the prefix is "tool.download.part", which matches part0, part1 and so
    // on, left by any earlier attempt.
    const std::string part_prefix = temporary_file.filename().native() + ".part";
    for (; entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::string name = entries->path().filename().native();
        // Names that are not valid UTF-8 are left alone; an error while stepping to the next entry
        // ends the sweep and still returns success.
        if (frame::is_valid_utf8(name) && name.starts_with(part_prefix)) {
            remove_file_quietly(entries->path());
        }
        if (error) {
            break;
        }
    }
    return {};
}

frame::Result<std::uint64_t> finalize_download(const ProgressSink& emit_progress, std::string_view tool_id,
                                               const std::filesystem::path& program_path,
                                               const std::filesystem::path& temporary_file) {
    struct stat status {};
    if (::stat(temporary_file.c_str(), &status) != 0) {
        return frame::fail(frame::system_error_text(errno));
    }
    const auto size = static_cast<std::uint64_t>(status.st_size);
    // An empty body is never installed, and its temporary file is removed.
    if (size == 0) {
        remove_file_quietly(temporary_file);
        return frame::fail(std::string(EMPTY_CONTENT_TEXT));
    }
    // Linux would let a running program's file be replaced; the launcher refuses, as it does before the
    // transfer.
    if (path_exists(program_path)) {
        if (auto writable = test_writable(program_path); !writable) {
            return frame::fail(tool_in_use_text(program_path.filename().string(), writable.error()));
        }
    }
    if (std::rename(temporary_file.c_str(), program_path.c_str()) != 0) {
        return frame::fail(frame::system_error_text(errno));
    }
    // This is the only event whose downloaded equals its total, so it is the only one that reaches
    // 100 percent.
    emit_download_progress(emit_progress, tool_id, size, size);
    return size;
}

} // namespace

std::string tool_in_use_text(std::string_view file_name, std::string_view system_text) {
    return "无法替换旧工具，请先关闭 " + std::string(file_name) + " 后重试: " + std::string(system_text);
}

frame::Result<std::uint64_t> download_program(const std::filesystem::path& program_path,
                                              AddressKind address_kind, std::string_view address,
                                              std::string_view tool_id, const ProgressSink& emit_progress,
                                              const DownloadTimings& timings) {
    std::filesystem::path temporary_file = program_path;
    // replace_extension swaps any last extension: "bin/tool" and "bin/tool.exe" both give
    // "bin/tool.download".
    temporary_file.replace_extension("download");
    if (!frame::is_valid_utf8(temporary_file.filename().native())) {
        return frame::fail("无法解析临时下载文件名");
    }
    // Clears a leftover from an earlier run before the client is even built.
    remove_file_quietly(temporary_file);

    auto client = build_http_client(address_kind);
    if (!client) {
        return frame::fail(std::move(client.error()));
    }
    // An attempt's failure text only decides that the attempt failed; three failures give one text for all.
    for (int attempt = 1; attempt <= DOWNLOAD_ATTEMPTS; ++attempt) {
        remove_file_quietly(temporary_file);
        emit_download_progress(emit_progress, tool_id, 0, std::nullopt);
        auto transferred = run_attempt(**client, emit_progress, tool_id, address, temporary_file, timings);
        if (transferred) {
            // A finalize failure is returned as it is and does not start another attempt.
            return finalize_download(emit_progress, tool_id, program_path, temporary_file);
        }
        remove_file_quietly(temporary_file);
        // The wait follows every failed attempt, the last one included, so attempt_waits must hold
        // DOWNLOAD_ATTEMPTS entries.
        std::this_thread::sleep_for(timings.attempt_waits[static_cast<std::size_t>(attempt - 1)]);
    }
    // The sweep fails only when the folder cannot be listed, and that error then replaces the
    // generic download failure.
    if (auto cleaned = remove_download_leftovers(program_path.parent_path(), temporary_file); !cleaned) {
        return frame::fail(std::move(cleaned.error()));
    }
    return frame::fail(std::string(DOWNLOAD_FAILED_TEXT));
}

} // namespace larkspur::downloads
