#pragma once
// Builds hand-over frames byte by byte, with any tag, any length field and any payload, for bad-input tests.
#include <cstdint>
#include <string>
#include <vector>

inline std::vector<unsigned char> raw_handover_frame(std::uint32_t tag, std::uint32_t length,
                                                     const std::string& payload) {
    std::vector<unsigned char> out;
    for (std::uint32_t value : {tag, length})
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<unsigned char>(value >> shift));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}
