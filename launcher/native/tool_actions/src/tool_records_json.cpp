/*
 * Turns each tool action's result record into a JSON object whose keys are the field names the
 * page reads; the catalogue tests check the exact text of each.
 */
#include <larkspur/tool_actions/tool_commands.hpp>
#include <frame/json.hpp>

namespace larkspur::tools {

nlohmann::json to_json(const ToolInstallStatus& status) {
    return {{"installed", status.installed}, {"path", status.path}, {"source", status.source}};
}

nlohmann::json to_json(const ToolDownloadResult& result) {
    return {{"path", result.path}, {"bytes", result.bytes}};
}

nlohmann::json to_json(const ToolDeleteResult& result) {
    return {{"path", result.path}};
}

nlohmann::json to_json(const ToolShortcutResult& result) {
    return {{"path", result.path}};
}

} // namespace larkspur::tools
