/*
 * Decodes a data: address into its media type and body bytes. The scheme is matched without letter
 * case and any fragment is cut off. The text before the first comma is percent-decoded, trimmed
 * and read for a trailing base64 marker. The text after the comma is percent-decoded and, when
 * marked, base64-decoded.
 */
#include "data_address.hpp"
#include "ascii_text.hpp"
#include <frame/base64.hpp>

#include <algorithm>
#include <cctype>
#include <optional>

namespace frame {
namespace {

// Gives -1 for any non-hex character, which percent_decode takes as no escape.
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
        // Both digits must lie inside the text: "%41" at the end is decoded, while a lone "%4" at
        // the end stays as two characters.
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

} // namespace

Result<DataAddressContent> decode_data_address(std::string_view address) {
    constexpr std::string_view scheme = "data:";
    if (address.size() < scheme.size() || !equal_ignoring_case(address.substr(0, scheme.size()), scheme))
        return fail("not a data address");
    std::string_view rest = address.substr(scheme.size());
    // The fragment is cut before the comma is searched, so a "#" anywhere ends the address.
    if (auto fragment = rest.find('#'); fragment != std::string_view::npos)
        rest = rest.substr(0, fragment);
    auto comma = rest.find(',');
    if (comma == std::string_view::npos)
        return fail("the data address has no comma before its data");

    std::string media_type(trim_blanks(percent_decode(rest.substr(0, comma))));
    bool base64 = false;
    // Only the part after the last semicolon can be the marker: "text/plain; base64" gives the
    // type "text/plain" with base64 set.
    if (auto last = media_type.rfind(';');
        last != std::string::npos &&
        equal_ignoring_case(trim_blanks(std::string_view(media_type).substr(last + 1)), "base64")) {
        base64 = true;
        media_type = std::string(trim_blanks(std::string_view(media_type).substr(0, last)));
    }
    // A type that holds only parameters, such as ";charset=utf-8", gets "text/plain" put in front
    // of it.
    if (media_type.starts_with(';'))
        media_type.insert(0, "text/plain");
    if (media_type.empty())
        media_type = "text/plain;charset=US-ASCII";

    // Percent escapes are undone before base64 decoding, so escaped base64 data still decodes.
    std::string body = percent_decode(rest.substr(comma + 1));
    if (base64) {
        auto decoded = decode_base64(body);
        if (!decoded)
            return fail("the data address's base64 data does not decode: " + decoded.error());
        body = std::move(*decoded);
    }
    return DataAddressContent{std::move(media_type), std::move(body)};
}

} // namespace frame
