#pragma once
// data: addresses, answered by the HTTP facility itself: "data:[<media type>][;base64],<data>".
#include <frame/result.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace frame {

struct DataAddressContent {
    std::string media_type; // "text/plain;charset=US-ASCII" when the address names none
    std::string body;       // the decoded bytes
};

// Errors: the address has no comma, or its base64 data does not decode.
Result<DataAddressContent> decode_data_address(std::string_view address);

// Forgiving base64 (white space ignored, padding optional); nothing for a text outside the alphabet.
std::optional<std::string> decode_base64(std::string_view text);
// Base64 with padding.
std::string encode_base64(std::string_view bytes);

} // namespace frame
