#include <frame/utf8.hpp>

#include <cstdint>
#include <cstring>

namespace frame {
namespace {

struct Sequence {
    bool valid = false;
    std::size_t length = 1; // a valid sequence, or the maximal ill-formed subpart to replace
};

// The sequence that starts at bytes[index].
Sequence sequence_at(std::string_view bytes, std::size_t index) {
    const auto lead = static_cast<std::uint8_t>(bytes[index]);
    if (lead < 0x80)
        return {true, 1};
    std::size_t continuation_count = 0;
    std::uint8_t lower = 0x80;
    std::uint8_t upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation_count = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation_count = 2;
        if (lead == 0xE0)
            lower = 0xA0; // no overlong forms
        if (lead == 0xED)
            upper = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation_count = 3;
        if (lead == 0xF0)
            lower = 0x90;
        if (lead == 0xF4)
            upper = 0x8F; // nothing above U+10FFFF
    } else {
        return {false, 1};
    }
    std::size_t next = index + 1;
    for (std::size_t count = 0; count < continuation_count; ++count, ++next) {
        if (next >= bytes.size())
            return {false, next - index};
        const auto byte = static_cast<std::uint8_t>(bytes[next]);
        if (byte < lower || byte > upper)
            return {false, next - index};
        lower = 0x80;
        upper = 0xBF;
    }
    return {true, next - index};
}

// The index of the first byte at or after index that is not ASCII, taking 8 bytes at a time (text is mostly
// ASCII: a whole document is checked in a few milliseconds).
std::size_t skip_ascii(std::string_view bytes, std::size_t index) {
    constexpr std::uint64_t high_bits = 0x8080808080808080ull;
    for (std::uint64_t word = 0; index + sizeof word <= bytes.size(); index += sizeof word) {
        std::memcpy(&word, bytes.data() + index, sizeof word);
        if (word & high_bits)
            break;
    }
    while (index < bytes.size() && static_cast<std::uint8_t>(bytes[index]) < 0x80)
        ++index;
    return index;
}

} // namespace

bool is_valid_utf8(std::string_view bytes) {
    for (std::size_t index = skip_ascii(bytes, 0); index < bytes.size(); index = skip_ascii(bytes, index)) {
        const Sequence sequence = sequence_at(bytes, index);
        if (!sequence.valid)
            return false;
        index += sequence.length;
    }
    return true;
}

std::string utf8_with_replacement(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t index = 0; index < bytes.size();) {
        const Sequence sequence = sequence_at(bytes, index);
        if (sequence.valid)
            text.append(bytes.substr(index, sequence.length));
        else
            text.append("\xEF\xBF\xBD");
        index += sequence.length;
    }
    return text;
}

} // namespace frame
