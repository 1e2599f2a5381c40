#pragma once
// The second-start hand-over message: tag 1542 and one zero-terminated UTF-8 text, the working folder and then
// every argument (program path first), all joined by "|".
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace frame {

inline constexpr std::uint32_t handover_tag = 1542;
inline constexpr std::size_t handover_max_bytes = 1 << 20;

struct Handover {
    std::string working_folder;
    std::vector<std::string> arguments;
};

// Wire form: 4-byte little-endian tag, 4-byte little-endian length, then the text with its terminating zero.
std::vector<unsigned char> encode_handover(const std::string& working_folder, const std::vector<std::string>& arguments,
                                           std::uint32_t tag = handover_tag);

// Reads the text up to its zero (invalid UTF-8 replaced by U+FFFD) and splits it at every "|". Nothing for a wrong
// tag, a missing terminator, a length over handover_max_bytes or a truncated frame; never throws.
std::optional<Handover> decode_handover(std::span<const unsigned char> frame_bytes);

} // namespace frame
