#pragma once
// The whole download of a tool: checks, tool folder, in-use test, up to three attempts, clean-ups and
// Finalize.
#include <larkspur/tools/tool_commands.hpp>

#include <array>
#include <chrono>

namespace larkspur::tools {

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

frame::Result<ToolDownloadResult> download_tool_with_timings(const ToolFolders& folders,
                                                             std::string_view tool_id,
                                                             std::string_view download_url,
                                                             const ProgressSink& emit_progress,
                                                             const DownloadTimings& timings);

} // namespace larkspur::tools
