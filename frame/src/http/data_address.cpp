#include "data_address.hpp"
#include "ascii_text.hpp"

#include <algorithm>
#include <cctype>
#include <optional>

namespace frame {
namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        bytes.push_back(text[i]);
    }
    return bytes;
}

int base64_value(char c) {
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

} // namespace

std::string encode_base64(std::string_view bytes) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t at = 0;
    for (; at + 3 <= bytes.size(); at += 3) {
        const auto group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16 |
                           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
                           static_cast<unsigned char>(bytes[at + 2]);
        for (int shift : {18, 12, 6, 0})
            text.push_back(alphabet[(group >> shift) & 63]);
    }
    if (const std::size_t rest = bytes.size() - at; rest > 0) {
        std::uint32_t group = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 16;
        if (rest == 2)
            group |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
        text.push_back(alphabet[(group >> 18) & 63]);
        text.push_back(alphabet[(group >> 12) & 63]);
        text.push_back(rest == 2 ? alphabet[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::optional<std::string> decode_base64(std::string_view text) {
    std::string letters;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            letters.push_back(c);
    if (letters.size() % 4 == 0) {
        if (letters.ends_with("=="))
            letters.resize(letters.size() - 2);
        else if (letters.ends_with("="))
            letters.resize(letters.size() - 1);
    }
    if (letters.size() % 4 == 1)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(letters.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : letters) {
        int value = base64_value(c);
        if (value < 0)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xff));
        }
    }
    return bytes;
}

Result<DataAddressContent> decode_data_address(std::string_view address) {
    constexpr std::string_view scheme = "data:";
    if (address.size() < scheme.size() || !equal_ignoring_case(address.substr(0, scheme.size()), scheme))
        return fail("not a data address");
    std::string_view rest = address.substr(scheme.size());
    if (auto fragment = rest.find('#'); fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    auto comma = rest.find(',');
    if (comma == std::string_view::npos)
        return fail("the data address has no comma before its data");

    std::string media_type(trim_blanks(percent_decode(rest.substr(0, comma))));
    bool base64 = false;
    if (auto last = media_type.rfind(';');
        last != std::string::npos &&
        equal_ignoring_case(trim_blanks(std::string_view(media_type).substr(last + 1)), "base64")) {
        base64 = true;
        media_type = std::string(trim_blanks(std::string_view(media_type).substr(0, last)));
    }
    if (media_type.starts_with(';'))
        media_type.insert(0, "text/plain");
    if (media_type.empty())
        media_type = "text/plain;charset=US-ASCII";

    std::string body = percent_decode(rest.substr(comma + 1));
    if (base64) {
        auto decoded = decode_base64(body);
        if (!decoded)
            return fail("the data address's base64 data does not decode");
        body = std::move(*decoded);
    }
    return DataAddressContent{std::move(media_type), std::move(body)};
}

} // namespace frame
