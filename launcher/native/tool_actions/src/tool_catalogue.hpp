#pragma once
// The eleven tools the launcher knows, and where each one lives.
#include <larkspur/tool_actions/tool_commands.hpp>

#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace larkspur::tools {

struct ToolEntry {
    std::string_view id;         // compared exactly, byte for byte
    std::string_view executable; // always "larkspur_" + id
    bool bundled = false;        // may come with the launcher's own files
};

inline constexpr std::array<ToolEntry, 11> TOOL_CATALOGUE{{
    {"editor", "larkspur_editor", true},
    {"apitest", "larkspur_apitest", true},
    {"jsonformat", "larkspur_jsonformat", false},
    {"jsonview", "larkspur_jsonview", false},
    {"jsonconvert", "larkspur_jsonconvert", false},
    {"htmlminify", "larkspur_htmlminify", false},
    {"colorpalette", "larkspur_colorpalette", false},
    {"filebase64", "larkspur_filebase64", false},
    {"imagecompress", "larkspur_imagecompress", false},
    {"stampconv", "larkspur_stampconv", false},
    {"timecalc", "larkspur_timecalc", false},
}};

inline constexpr std::string_view UNKNOWN_TOOL_TEXT = "未知工具";

// A folder of the launcher's own (a tool's folder, the menu shortcuts' folder) that is a symbolic link would
// lead the launcher's writes and removals elsewhere: it is refused with "<what>是符号链接,不会写入: <folder>".
// A missing folder is no refusal.
inline constexpr std::string_view TOOL_FOLDER_WORD = "工具目录";
inline constexpr std::string_view SHORTCUT_FOLDER_WORD = "快捷方式目录";
frame::Result<void> refuse_linked_folder(const std::filesystem::path& folder, std::string_view what);

// The first row whose id equals the given text exactly, or nullptr.
const ToolEntry* find_tool(std::string_view id);

// The row's position in TOOL_CATALOGUE.
std::size_t catalogue_index(const ToolEntry& entry);

// The program's file name on disk; on Linux the executable stem itself, without a suffix.
std::string exe_file_name(const ToolEntry& entry);

// <launcher folder>/tools/<id>/<executable>. Looks at nothing on disk.
frame::Result<std::filesystem::path> installed_tool_path(const ToolFolders& folders, std::string_view id);

enum class ToolSource { bundled, installed, missing };

std::string_view source_text(ToolSource source);

struct ToolLocation {
    std::filesystem::path path;
    ToolSource source = ToolSource::missing;
};

// Bundled rows are looked for among the launcher's own files first; then the install path decides between
// "installed" and "missing". Nothing is cached.
frame::Result<ToolLocation> resolve_tool_location(const ToolFolders& folders, std::string_view id);

} // namespace larkspur::tools
