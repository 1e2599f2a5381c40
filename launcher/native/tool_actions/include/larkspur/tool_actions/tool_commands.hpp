#pragma once
// The launcher's tool commands: where a tool lives, downloading it, starting it, removing it and putting a
// shortcut to it into the user's application menu. Platform-free apart from the file system and libcurl; the
// launcher's dispatcher reads the arguments and turns the answers into JSON with to_json (the download's
// progress events with the to_json of download_progress.hpp).
#include <frame/result.hpp>
#include <larkspur/downloads/download_progress.hpp>

#include <cstdint>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>

namespace larkspur::tools {

// The two folders the tool lookups start from.
struct ToolFolders {
    // The folder that holds the running launcher, as the system reports the program's path (not resolved
    // further). Empty when the program's path cannot be read.
    std::filesystem::path launcher_folder;
    // The canonical folder of the running launcher (links resolved); bundled tools are looked for under it.
    // Empty when it cannot be resolved.
    std::filesystem::path resource_folder;
    // The system's text of why the program's path could not be read or resolved, when a folder is empty for
    // that reason; the lookups answer it.
    std::string launcher_folder_error{};
    std::string resource_folder_error{};
};

// Reads /proc/self/exe afresh on every call.
ToolFolders current_tool_folders();

struct ToolInstallStatus {
    bool installed = false; // true unless source is "missing"
    std::string path;       // where the tool is, or would be installed
    std::string source;     // "bundled", "installed" or "missing"
};

struct ToolDownloadResult {
    std::string path; // the final executable path
    std::uint64_t bytes = 0;
};

struct ToolDeleteResult {
    std::string path; // the removed tool folder
};

struct ToolShortcutResult {
    std::string path; // the desktop entry file written
};

// Command is_tool_installed {toolId}.
frame::Result<ToolInstallStatus> is_tool_installed(const ToolFolders& folders, std::string_view tool_id);

// Command launch_tool {toolId}: starts the tool as a process of its own that outlives the launcher; answers
// at once.
frame::Result<void> launch_tool(const ToolFolders& folders, std::string_view tool_id);

// Command download_tool {toolId, downloadUrl}: the whole download on the calling thread; it may take minutes,
// so call it from a blocking-pool thread, never from the main thread.
//
// Only one download (or removal, or shortcut) per tool runs at a time. A download_tool call for a tool whose
// download is still running is answered at once with DOWNLOAD_ALREADY_RUNNING_TEXT and touches no file of the
// running download; delete_tool and create_tool_shortcut are answered with TOOL_BUSY_TEXT in that case.
frame::Result<ToolDownloadResult> download_tool_blocking(const ToolFolders& folders, std::string_view tool_id,
                                                         std::string_view download_url,
                                                         const downloads::ProgressSink& emit_progress);

// Command delete_tool {toolId}.
frame::Result<ToolDeleteResult> delete_tool(const ToolFolders& folders, std::string_view tool_id);

// Command create_tool_shortcut {toolId, shortcutName}: writes
// $XDG_DATA_HOME/applications/LarkspurTool/<sanitised name>.desktop.
frame::Result<ToolShortcutResult> create_tool_shortcut(const ToolFolders& folders, std::string_view tool_id,
                                                       std::string_view shortcut_name);

// Answer of a download_tool call for a tool whose download is still running.
inline constexpr std::string_view DOWNLOAD_ALREADY_RUNNING_TEXT = "该工具正在下载中，请等待当前下载完成";
// Answer of delete_tool and create_tool_shortcut while a download of the same tool runs, and of download_tool
// while a removal or shortcut of the same tool is being made.
inline constexpr std::string_view TOOL_BUSY_TEXT = "该工具正在下载或处理中，请稍后重试";

// Records as JSON, with the field names the pages read.
nlohmann::json to_json(const ToolInstallStatus& status);  // {installed, path, source}
nlohmann::json to_json(const ToolDownloadResult& result); // {path, bytes}
nlohmann::json to_json(const ToolDeleteResult& result);   // {path}
nlohmann::json to_json(const ToolShortcutResult& result); // {path}

} // namespace larkspur::tools
