#pragma once
// The standard reason phrases of HTTP status codes, shared by every HTTP client of the suite.
#include <string_view>

namespace frame {

// "Not Found" for 404; empty for a code that has no standard phrase.
std::string_view http_reason_phrase(long status);

} // namespace frame
