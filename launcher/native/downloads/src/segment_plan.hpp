#pragma once
// How a ranged transfer splits a file into 2 to 8 byte ranges.
#include <cstdint>
#include <vector>

namespace larkspur::downloads {

// Files of this size or more go as parallel ranges; smaller ones, and files of unknown size, in one stream.
inline constexpr std::uint64_t RANGED_TRANSFER_THRESHOLD = 2'097'152;

struct Segment {
    std::uint64_t start = 0; // first byte, inclusive
    std::uint64_t end = 0;   // last byte, inclusive
    std::uint64_t length() const { return end - start + 1; }
    bool operator==(const Segment&) const = default;
};

// n = total / 2 MiB held between 2 and 8; each range ceil(total / n) bytes long, the last one shorter.
std::vector<Segment> plan_segments(std::uint64_t total);

} // namespace larkspur::downloads
