/*
 * Splits a byte count into at most eight contiguous, inclusive ranges that cover it exactly, for
 * the ranged transfer.
 */
#include "segment_plan.hpp"

#include <algorithm>

namespace larkspur::downloads {

std::vector<Segment> plan_segments(std::uint64_t total) {
    std::vector<Segment> segments;
    if (total == 0) {
        return segments;
    }
    // 2 MiB (2097152) gives 2097152 >> 21 = 1, raised to 2 ranges of 1048576 bytes each.
    const std::uint64_t count = std::clamp<std::uint64_t>(total >> 21, 2, 8);
    const std::uint64_t chunk = total / count + (total % count != 0 ? 1 : 0);
    for (std::uint64_t index = 0; index < count; ++index) {
        const std::uint64_t start = index * chunk;
        // For a tiny total such as 3, the chunk is 2, which gives [0,1] and [2,2].
        if (start >= total) {
            break;
        }
        segments.push_back({start, std::min(start + chunk - 1, total - 1)});
    }
    return segments;
}

} // namespace larkspur::downloads
