#pragma once
// The second-start hand-over message: tag 1542, then the working folder and every argument (program path first),
// each as its own zero-terminated string. A path or an argument never holds a zero byte, so any of them, "|" and
// bytes that are not UTF-8 included, arrives exactly as the later start had it.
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

// Wire form: 4-byte little-endian tag, 4-byte little-endian length, then the strings, each with its terminating
// zero. A zero byte inside a string (which no path or argument holds) would end it there.
std::vector<unsigned char> encode_handover(const std::string& working_folder, const std::vector<std::string>& arguments,
                                           std::uint32_t tag = handover_tag);

// Reads the strings as bytes, exactly as sent (a caller that needs text replaces what is not UTF-8). Nothing for a
// wrong tag, an empty payload or one whose last string has no terminator, a length over handover_max_bytes or a
// truncated frame; never throws.
std::optional<Handover> decode_handover(std::span<const unsigned char> frame_bytes);

} // namespace frame
