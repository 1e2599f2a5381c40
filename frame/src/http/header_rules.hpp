#pragma once
// The HTTP facility's request header rules: which of the page's headers never go out, and what the facility
// adds.
#include <frame/http_facility.hpp>

#include <string_view>

namespace frame {

// The facility's own User-Agent, sent when the request names none.
inline constexpr std::string_view http_facility_user_agent = "larkspur-frame-http/2.0.0";

// True for the headers the facility never sends from a page, whatever their letter case: the connection's
// own (Host, Connection, Content-Length, Transfer-Encoding, ...), those the facility sets (Cookie, Origin)
// and every "proxy-" and "sec-" header.
bool is_dropped_header(std::string_view name);

// Errors: a name that is no HTTP token, or a value with a line break or a NUL byte.
Result<void> check_header(std::string_view name, std::string_view value);

// The headers that go out: the page's headers in their order without the dropped ones, then the additions:
// "content-length: 0" for a POST or PUT without body, "accept-encoding: identity" with a range header, the
// facility's User-Agent when none is given, "accept: */*" when none is given, and Origin = origin.
HttpHeaderList apply_header_rules(std::string_view method, const HttpHeaderList& headers, bool has_body,
                                  std::string_view origin);

} // namespace frame
