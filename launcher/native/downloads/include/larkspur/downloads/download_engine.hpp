#pragma once
// The transfer of one program file: up to three attempts, each a size probe then one stream or parallel
// ranges into a temporary file beside the program, clean-ups after the last failure, and the swap into place.
#include <larkspur/downloads/download_address.hpp>
#include <larkspur/downloads/download_progress.hpp>

#include <frame/result.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace larkspur::downloads {

inline constexpr int DOWNLOAD_ATTEMPTS = 3;
inline constexpr std::string_view DOWNLOAD_FAILED_TEXT = "工具下载失败";
inline constexpr std::string_view EMPTY_CONTENT_TEXT = "下载内容为空";

// The waits and bounds of a download; tests shorten them.
struct DownloadTimings {
    // After failed attempt n the download waits attempt_waits[n - 1] (500 ms times n), also after the last
    // one.
    std::array<std::chrono::milliseconds, DOWNLOAD_ATTEMPTS> attempt_waits{
        std::chrono::milliseconds(500), std::chrono::milliseconds(1000), std::chrono::milliseconds(1500)};
    std::chrono::milliseconds probe_timeout{8000};
};

// "无法替换旧工具，请先关闭 " + file name + " 后重试: " + the system's text.
std::string tool_in_use_text(std::string_view file_name, std::string_view system_text);

// Downloads address (already checked, of the given kind) into program_path and answers the bytes it holds.
// The program's folder exists and no other download, removal or copy works in it meanwhile. The transfer goes
// to <program>.download; the old program stays until a complete, non-empty file replaces it, and is not
// replaced while it runs. Progress events carry tool_id.
frame::Result<std::uint64_t> download_program(const std::filesystem::path& program_path,
                                              AddressKind address_kind, std::string_view address,
                                              std::string_view tool_id, const ProgressSink& emit_progress,
                                              const DownloadTimings& timings);

} // namespace larkspur::downloads
