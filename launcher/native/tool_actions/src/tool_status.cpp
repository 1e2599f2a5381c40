/*
 * Reports whether a tool is installed, the path where its program was found or would be installed,
 * and its source as text; any source but missing counts as installed.
 */
#include "tool_catalogue.hpp"
#include <frame/utf8.hpp>

namespace larkspur::tools {

frame::Result<ToolInstallStatus> is_tool_installed(const ToolFolders& folders, std::string_view tool_id) {
    auto location = resolve_tool_location(folders, tool_id);
    if (!location) {
        return frame::fail(std::move(location.error()));
    }
    return ToolInstallStatus{
        .installed = location->source != ToolSource::missing,
        .path = frame::path_text(location->path),
        .source = std::string(source_text(location->source)),
    };
}

} // namespace larkspur::tools
