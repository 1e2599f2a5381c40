#include <frame/handover.hpp>

#include <string_view>

namespace frame {

namespace {

void append_u32_le(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

std::uint32_t read_u32_le(std::span<const unsigned char> bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void append_code_point(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

// UTF-8 with every ill-formed sequence replaced by U+FFFD, one replacement per maximal ill-formed subpart
// (overlong forms, surrogates and values past U+10FFFF count as ill-formed).
std::string replace_invalid_utf8(std::span<const unsigned char> bytes) {
    constexpr char32_t replacement = 0xFFFD;
    std::string out;
    out.reserve(bytes.size());
    std::size_t index = 0;
    while (index < bytes.size()) {
        const unsigned char lead = bytes[index];
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++index;
            continue;
        }
        int continuation_count = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        char32_t code_point = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation_count = 1;
            code_point = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation_count = 2;
            code_point = lead & 0x0F;
            if (lead == 0xE0)
                lower = 0xA0;
            if (lead == 0xED)
                upper = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation_count = 3;
            code_point = lead & 0x07;
            if (lead == 0xF0)
                lower = 0x90;
            if (lead == 0xF4)
                upper = 0x8F;
        } else {
            append_code_point(out, replacement);
            ++index;
            continue;
        }
        std::size_t next = index + 1;
        bool complete = true;
        for (int count = 0; count < continuation_count; ++count, ++next) {
            if (next >= bytes.size() || bytes[next] < lower || bytes[next] > upper) {
                complete = false;
                break;
            }
            code_point = code_point << 6 | (bytes[next] & 0x3F);
            lower = 0x80;
            upper = 0xBF;
        }
        append_code_point(out, complete ? code_point : replacement);
        index = next;
    }
    return out;
}

} // namespace

std::vector<unsigned char> encode_handover(const std::string& working_folder,
                                           const std::vector<std::string>& arguments, std::uint32_t tag) {
    std::string text = working_folder;
    for (const std::string& argument : arguments)
        text.append("|").append(argument);

    std::vector<unsigned char> out;
    out.reserve(8 + text.size() + 1);
    append_u32_le(out, tag);
    append_u32_le(out, static_cast<std::uint32_t>(text.size() + 1));
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

std::optional<Handover> decode_handover(std::span<const unsigned char> frame_bytes) {
    if (frame_bytes.size() < 8)
        return std::nullopt;
    if (read_u32_le(frame_bytes.first(4)) != handover_tag)
        return std::nullopt;
    const std::uint32_t length = read_u32_le(frame_bytes.subspan(4, 4));
    if (length > handover_max_bytes || frame_bytes.size() - 8 < length)
        return std::nullopt;

    const std::span<const unsigned char> payload = frame_bytes.subspan(8, length);
    std::size_t terminator = 0;
    while (terminator < payload.size() && payload[terminator] != 0)
        ++terminator;
    if (terminator == payload.size())
        return std::nullopt;

    const std::string text = replace_invalid_utf8(payload.first(terminator));
    Handover handover;
    std::size_t start = 0;
    std::size_t bar = text.find('|');
    handover.working_folder = text.substr(0, bar);
    while (bar != std::string::npos) {
        start = bar + 1;
        bar = text.find('|', start);
        handover.arguments.push_back(
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    }
    return handover;
}

} // namespace frame
