/*
 * Packs a working folder and argument list into one frame and unpacks it again. The frame is a
 * little-endian tag, a little-endian payload length, then each string ended by a NUL byte, folder
 * first. decode_handover accepts only frames carrying handover_tag and rejects anything short,
 * oversized or not NUL-terminated.
 */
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

} // namespace

std::vector<unsigned char> encode_handover(const std::string& working_folder,
                                           const std::vector<std::string>& arguments, std::uint32_t tag) {
    // Going through c_str() cuts each string at its first NUL, so no field can hold the separator.
    // Example: folder "/srv" with argument "-v" gives the payload "/srv\0-v\0", length 8, and a
    // 16-byte frame.
    std::string payload(working_folder.c_str());
    payload.push_back('\0');
    for (const std::string& argument : arguments) {
        payload.append(argument.c_str());
        payload.push_back('\0');
    }

    std::vector<unsigned char> out;
    out.reserve(8 + payload.size());
    append_u32_le(out, tag);
    append_u32_le(out, static_cast<std::uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

std::optional<Handover> decode_handover(std::span<const unsigned char> frame_bytes) {
    if (frame_bytes.size() < 8)
        return std::nullopt;
    if (read_u32_le(frame_bytes.first(4)) != handover_tag)
        return std::nullopt;
    const std::uint32_t length = read_u32_le(frame_bytes.subspan(4, 4));
    // size is at least 8 here, so subtracting 8 cannot wrap; any bytes past the stated length are
    // ignored.
    if (length > handover_max_bytes || frame_bytes.size() - 8 < length)
        return std::nullopt;

    const std::string_view payload(reinterpret_cast<const char*>(frame_bytes.data() + 8), length);
    if (payload.empty() || payload.back() != '\0')
        return std::nullopt;

    Handover handover;
    bool folder_read = false;
    for (std::size_t start = 0; start < payload.size();) {
        // The trailing NUL checked above means a terminator is always found, so terminator is
        // never npos; an empty string between two NULs comes out as an empty argument.
        const std::size_t terminator = payload.find('\0', start);
        std::string text(payload.substr(start, terminator - start));
        if (folder_read)
            handover.arguments.push_back(std::move(text));
        else
            handover.working_folder = std::move(text);
        folder_read = true;
        start = terminator + 1;
    }
    return handover;
}

} // namespace frame
