#pragma once
// A download in one stream: one GET of the whole file into the temporary file.
#include "http_client.hpp"

#include <larkspur/downloads/download_progress.hpp>

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace larkspur::downloads {

inline constexpr std::string_view INCOMPLETE_CONTENT_TEXT = "下载内容不完整";

// Answers the bytes received, or the attempt's failure text. The temporary file is created at the first 2xx
// response and left as it is, complete or not. With a declared length, one event after the first chunk and
// one per change of the whole percent; without, one per chunk.
frame::Result<std::uint64_t> download_single(const HttpClient& client, const ProgressSink& emit_progress,
                                             std::string_view tool_id, std::string_view address,
                                             const std::filesystem::path& temporary_file);

} // namespace larkspur::downloads
