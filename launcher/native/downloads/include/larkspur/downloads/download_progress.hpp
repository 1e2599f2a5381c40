#pragma once
// What a download reports while it runs: the payload of the event "tool-download-progress" and the sink that
// receives it.
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace larkspur::downloads {

// Payload of the event "tool-download-progress".
struct ToolDownloadProgress {
    std::string tool_id;
    std::uint64_t downloaded = 0;
    std::optional<std::uint64_t> total;
    std::optional<int> percent;
};

inline constexpr std::string_view TOOL_DOWNLOAD_PROGRESS_EVENT = "tool-download-progress";

// Receives every progress event of a download. It is called from the download's thread and from its range
// threads, possibly at the same time, so it must be safe to call from several threads. It must not throw.
using ProgressSink = std::function<void(const ToolDownloadProgress&)>;

// {toolId, downloaded, total, percent}, with the field names the pages read.
nlohmann::json to_json(const ToolDownloadProgress& progress);

} // namespace larkspur::downloads
