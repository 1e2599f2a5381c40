#pragma once
// The one-byte request that learns a file's size before a download chooses how to fetch it.
#include "http_client.hpp"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace larkspur::downloads {

inline constexpr std::chrono::milliseconds PROBE_TIMEOUT{8000};

// The total after the last "/" of a Content-Range value ("bytes 0-0/2097152" gives 2097152), or none for a
// value with characters other than visible ASCII and tab, an unknown total ("*"), or a number that does not
// fit.
std::optional<std::uint64_t> content_range_total(std::string_view content_range);

// GET with Range bytes=0-0, bounded as a whole by timeout. Only a 206 answer with a readable Content-Range
// gives a size; every failure gives none and is not reported. The answer's body is not read.
std::optional<std::uint64_t> probe_total_size(const HttpClient& client, std::string_view address,
                                              std::chrono::milliseconds timeout = PROBE_TIMEOUT);

} // namespace larkspur::downloads
