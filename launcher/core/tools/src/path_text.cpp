/*
 * Checks and repairs UTF-8. One helper measures the valid sequence at a position; is_valid_utf8
 * walks the bytes by that length and stops at the first gap. utf8_with_replacement copies the
 * valid sequences and puts U+FFFD for each byte that starts none.
 */
#include "path_text.hpp"

#include <cstdint>

namespace larkspur::tools {
namespace {

// Length of the valid UTF-8 sequence starting at bytes[index], or 0 when none starts there.
std::size_t valid_sequence_length(std::string_view bytes, std::size_t index) {
    // Offsets past 0 are read only after the length check below, so index + offset stays inside
    // bytes.
    const auto byte_at = [&](std::size_t offset) { return static_cast<std::uint8_t>(bytes[index + offset]); };
    const std::uint8_t lead = byte_at(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t second_low = 0x80;
    std::uint8_t second_high = 0xBF;
    // Leads C0 and C1 would only give overlong two-byte forms, and continuation bytes 80 to BF, as
    // well as F5 and above, start no sequence.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            second_low = 0xA0; // no overlong forms
        } else if (lead == 0xED) {
            second_high = 0x9F; // no surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            second_low = 0x90;
        } else if (lead == 0xF4) {
            second_high = 0x8F; // nothing above U+10FFFF
        }
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid.
    if (index + length > bytes.size()) {
        return 0;
    }
    // Only the second byte has a narrowed range; for example, E0 80 80 fails here because its
    // second byte is below A0.
    if (byte_at(1) < second_low || byte_at(1) > second_high) {
        return 0;
    }
    for (std::size_t offset = 2; offset < length; ++offset) {
        if ((byte_at(offset) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t index = 0; index < bytes.size();) {
        const std::size_t length = valid_sequence_length(bytes, index);
        if (length == 0) {
            return false;
        }
        index += length;
    }
    return true;
}

std::string utf8_with_replacement(std::string_view bytes) {
    std::string text;
    // The output can be longer than this, since each replaced byte grows to three.
    text.reserve(bytes.size());
    for (std::size_t index = 0; index < bytes.size();) {
        const std::size_t length = valid_sequence_length(bytes, index);
        // One byte is skipped per replacement, so a truncated E2 82 at the end becomes two U+FFFD.
        if (length == 0) {
            text += "\xEF\xBF\xBD";
            ++index;
        } else {
            text.append(bytes.substr(index, length));
            index += length;
        }
    }
    return text;
}

} // namespace larkspur::tools
