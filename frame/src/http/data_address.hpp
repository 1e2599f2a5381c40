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

} // namespace frame
