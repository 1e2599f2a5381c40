#pragma once
// A download in 2 to 8 parallel byte ranges, each on a thread of its own, joined into the temporary file.
#include "http_client.hpp"
#include "segment_plan.hpp"

#include <larkspur/downloads/download_progress.hpp>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace larkspur::downloads {

inline constexpr std::string_view RANGE_CANCELLED_TEXT = "下载已取消";
// A 206 answer whose Content-Range is missing or names other bytes than the ones asked for.
inline constexpr std::string_view RANGE_MISMATCH_TEXT = "服务器返回的内容范围不符";
// A range thread reports progress each time the shared counter enters a new bucket of this size.
inline constexpr std::uint64_t RANGE_PROGRESS_BUCKET = 524'288;

// <temporary file>.part<index>: "larkspur_jsonformat.download" gives "larkspur_jsonformat.download.part0".
std::filesystem::path part_file_path(const std::filesystem::path& temporary_file, std::size_t index);

// Answers total, or the attempt's failure text. When a range fails, the others are told to stop, every part
// file of the attempt is removed, and the first failure in range order is answered. The range threads are
// joined before this returns, so none of them outlives the attempt or reports progress after it.
frame::Result<std::uint64_t> download_segmented(const HttpClient& client, const ProgressSink& emit_progress,
                                                std::string_view tool_id, std::string_view address,
                                                const std::filesystem::path& temporary_file,
                                                std::uint64_t total);

} // namespace larkspur::downloads
