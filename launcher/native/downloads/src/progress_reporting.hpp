#pragma once
// The "tool-download-progress" events of a download.
#include <larkspur/downloads/download_progress.hpp>

#include <cstdint>
#include <optional>
#include <string_view>

namespace larkspur::downloads {

// percent = downloaded * 100 / total, rounded down and held at 100; absent without a total or with a total of
// 0.
ToolDownloadProgress make_download_progress(std::string_view tool_id, std::uint64_t downloaded,
                                            std::optional<std::uint64_t> total);

// Emits one event; a failing sink is ignored and the transfer goes on.
void emit_download_progress(const ProgressSink& emit_progress, std::string_view tool_id,
                            std::uint64_t downloaded, std::optional<std::uint64_t> total);

// The same with downloaded held below a known, non-zero total: while a transfer runs no event reaches the
// total or 100 percent; only the final event after the file is in place does.
void emit_progress_capped(const ProgressSink& emit_progress, std::string_view tool_id,
                          std::uint64_t downloaded, std::optional<std::uint64_t> total);

// a + b, held at the largest 64-bit value.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
// downloaded * 100, held at the largest 64-bit value.
std::uint64_t saturating_percent_product(std::uint64_t downloaded);

} // namespace larkspur::downloads
