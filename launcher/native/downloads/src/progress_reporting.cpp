/*
 * Builds and emits download progress events, and provides the overflow-held arithmetic the
 * transfers use for byte counts. make_download_progress derives the percent, and to_json shapes an
 * event. The emit functions keep a failing sink from affecting the transfer.
 */
#include "progress_reporting.hpp"
#include <frame/json.hpp>

#include <algorithm>
#include <limits>

namespace larkspur::downloads {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    // The compiler builtin reports overflow instead of letting the sum wrap.
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<std::uint64_t>::max() : sum;
}

std::uint64_t saturating_percent_product(std::uint64_t downloaded) {
    std::uint64_t product = 0;
    return __builtin_mul_overflow(downloaded, std::uint64_t{100}, &product)
               ? std::numeric_limits<std::uint64_t>::max()
               : product;
}

nlohmann::json to_json(const ToolDownloadProgress& progress) {
    nlohmann::json payload{{"toolId", progress.tool_id}, {"downloaded", progress.downloaded}};
    // An unknown total or percent is written as JSON null rather than left out.
    payload["total"] = progress.total ? nlohmann::json(*progress.total) : nlohmann::json(nullptr);
    payload["percent"] = progress.percent ? nlohmann::json(*progress.percent) : nlohmann::json(nullptr);
    return payload;
}

ToolDownloadProgress make_download_progress(std::string_view tool_id, std::uint64_t downloaded,
                                            std::optional<std::uint64_t> total) {
    ToolDownloadProgress progress{
        .tool_id = std::string(tool_id), .downloaded = downloaded, .total = total, .percent = std::nullopt};
    // Example: 50 of 200 bytes gives 5000 / 200 = 25. A product held at the largest value still
    // ends at 100 through the min.
    if (total && *total != 0) {
        progress.percent =
            static_cast<int>(std::min<std::uint64_t>(saturating_percent_product(downloaded) / *total, 100));
    }
    return progress;
}

void emit_download_progress(const ProgressSink& emit_progress, std::string_view tool_id,
                            std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    // An empty sink means no one is listening.
    if (!emit_progress) {
        return;
    }
    try {
        emit_progress(make_download_progress(tool_id, downloaded, total));
    } catch (...) {
        // an event that cannot be built or delivered is dropped; the download goes on
    }
}

void emit_progress_capped(const ProgressSink& emit_progress, std::string_view tool_id,
                          std::uint64_t downloaded, std::optional<std::uint64_t> total) {
    // Example: with a total of 1000 and 1000 bytes downloaded, the event carries 999, which is 99
    // percent.
    if (total && *total != 0 && downloaded >= *total) {
        downloaded = *total - 1;
    }
    emit_download_progress(emit_progress, tool_id, downloaded, total);
}

} // namespace larkspur::downloads
