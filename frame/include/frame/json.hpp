#pragma once
// The JSON value that command answers, arguments and event payloads are made of, for the files that build or
// read one. Public headers only name the type (<nlohmann/json_fwd.hpp>); a file that makes or reads values
// includes this one. The value type's own functions are compiled once, in the frame, and turning values into
// text or text into values goes through the two functions below, so no other file compiles the library's
// parser or writer again.
#include <frame/result.hpp>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

extern template class nlohmann::basic_json<>;

namespace frame {

// The value as compact JSON text. Text that is not valid UTF-8 is written with U+FFFD in place of the
// invalid bytes, so writing never fails.
std::string json_text(const nlohmann::json& value);

// The JSON text as a value; fails with a short text when it is not JSON.
Result<nlohmann::json> parse_json(std::string_view text);

} // namespace frame
