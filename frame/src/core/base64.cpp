/*
 * Handles standard base64 with "+", "/" and "=" padding. Encoding packs each 3 bytes into 4
 * six-bit letters. Decoding skips whitespace, accepts missing padding, and gathers six bits per
 * letter, emitting a byte whenever eight are held.
 */
#include <frame/base64.hpp>

namespace frame {
namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int letter_value(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

} // namespace

std::string encode_base64(std::string_view bytes) {
    std::string text;
    // Four letters are reserved per started group of three bytes, so 5 bytes reserve 8.
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    auto byte = [&bytes](std::size_t index) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[index])); };
    for (; at + 3 <= bytes.size(); at += 3) {
        const std::uint32_t group = byte(at) << 16 | byte(at + 1) << 8 | byte(at + 2);
        for (int shift : {18, 12, 6, 0})
            text.push_back(alphabet[(group >> shift) & 63]);
    }
    if (const std::size_t rest = bytes.size() - at; rest > 0) {
        // Missing bytes count as zero. For example, the one byte "M" (0x4D) gives the group
        // 0x4D0000 and the letters "TQ==".
        const std::uint32_t group = byte(at) << 16 | (rest == 2 ? byte(at + 1) << 8 : 0);
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(rest == 2 ? alphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

Result<std::string> decode_base64(std::string_view text) {
    std::string letters;
    letters.reserve(text.size());
    for (char c : text)
        if (!is_blank(c))
            letters.push_back(c);
    // Padding only closes the last group of four.
    if (letters.size() % 4 == 0 && letters.ends_with("=="))
        letters.resize(letters.size() - 2);
    else if (letters.size() % 4 == 0 && letters.ends_with("="))
        letters.resize(letters.size() - 1);
    std::string bytes;
    // The capacity is only an estimate; push_back grows the string if it is exceeded.
    bytes.reserve(letters.size() / 4 * 3 + 2);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t at = 0; at < letters.size(); ++at) {
        const int value = letter_value(letters[at]);
        if (value < 0) {
            // An "=" reaches here when it stands before the end, or when the letter count is not a
            // multiple of four: "TQ=" keeps its "=" and fails here.
            if (letters[at] == '=')
                return fail("the data is not valid base64: a padding \"=\" stands elsewhere than at its end");
            return fail("the data is not valid base64: it holds a character outside the base64 alphabet");
        }
        // Only the low bits count: bits never exceeds 13 before a byte is taken, and bits shifted
        // out of the 32-bit buffer have already been emitted.
        buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // Trace "TQ": T=19 gives 6 bits, then Q=16 makes the buffer 1232 with 12 bits. Taking
            // a byte leaves 4 bits and emits 1232>>4 = 77, which is "M".
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    // A lone final letter holds only 6 bits, fewer than one byte, so it cannot stand as a group.
    if (letters.size() % 4 == 1)
        return fail("the data is not valid base64: its last group holds a single character");
    return bytes;
}

} // namespace frame
