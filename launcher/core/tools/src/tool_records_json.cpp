/*
 * Turns the tool command results and the download progress payload into JSON objects, using the
 * key names the pages read.
 */
#include <larkspur/tools/tool_commands.hpp>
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

nlohmann::json to_json(const ToolDownloadProgress& progress) {
    nlohmann::json payload{{"toolId", progress.tool_id}, {"downloaded", progress.downloaded}};
    // A missing total or percent stays as an explicit null, so every progress payload has all four
    // keys.
    payload["total"] = progress.total ? nlohmann::json(*progress.total) : nlohmann::json(nullptr);
    payload["percent"] = progress.percent ? nlohmann::json(*progress.percent) : nlohmann::json(nullptr);
    return payload;
}

} // namespace larkspur::tools
