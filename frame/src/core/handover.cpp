#include <frame/handover.hpp>
#include <frame/utf8.hpp>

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

    const std::string text = utf8_with_replacement(
        std::string_view(reinterpret_cast<const char*>(payload.data()), terminator));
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
