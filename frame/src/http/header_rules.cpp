/*
 * Filters and completes the request headers a page gives. Names are lowered and compared with a
 * fixed list and two prefixes. Names must be HTTP tokens, and values must have no line break or
 * NUL. The facility's own headers are then appended after the page's.
 */
#include "header_rules.hpp"
#include "ascii_text.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace frame {
namespace {

// The list holds only lower-case names, because is_dropped_header lowers the name before searching
// it.
constexpr std::array<std::string_view, 19> dropped_headers = {
    "accept-charset",
    "accept-encoding",
    "access-control-request-headers",
    "access-control-request-method",
    "connection",
    "content-length",
    "cookie",
    "date",
    "dnt",
    "expect",
    "host",
    "origin",
    "referer",
    "set-cookie",
    "te",
    "trailer",
    "transfer-encoding",
    "upgrade",
    "via",
};

bool has_header(const HttpHeaderList& headers, std::string_view lower_name) {
    return std::ranges::any_of(headers,
                               [&](const auto& header) { return ascii_lower(header.first) == lower_name; });
}

// A token character is visible ASCII from 33 to 126 outside the separators, so space, tab and
// control bytes are rejected.
bool is_token_character(unsigned char c) {
    static constexpr std::string_view separators = "()<>@,;:\\\"/[]?={} \t";
    return c > 32 && c < 127 && separators.find(static_cast<char>(c)) == std::string_view::npos;
}

} // namespace

bool is_dropped_header(std::string_view name) {
    const std::string lower = ascii_lower(name);
    if (lower.starts_with("proxy-") || lower.starts_with("sec-"))
        return true;
    return std::ranges::find(dropped_headers, lower) != dropped_headers.end();
}

Result<void> check_header(std::string_view name, std::string_view value) {
    if (name.empty() ||
        !std::ranges::all_of(name, [](char c) { return is_token_character(static_cast<unsigned char>(c)); }))
        return fail("invalid header name: " + std::string(name));
    // The explicit length 3 keeps the NUL in the set, because a plain literal would end at it.
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
        return fail("invalid value for header " + std::string(name));
    return {};
}

HttpHeaderList apply_header_rules(std::string_view method, const HttpHeaderList& headers, bool has_body,
                                  std::string_view origin) {
    HttpHeaderList sent;
    for (const auto& header : headers)
        if (!is_dropped_header(header.first))
            sent.push_back(header);
    // The method is compared exactly, and start passes it after the standard methods have been
    // upper-cased.
    if (!has_body && (method == "POST" || method == "PUT"))
        sent.emplace_back("content-length", "0");
    // The page's own accept-encoding was dropped above, so with a range the only one sent is
    // identity.
    if (has_header(sent, "range"))
        sent.emplace_back("accept-encoding", "identity");
    if (!has_header(sent, "user-agent"))
        sent.emplace_back("user-agent", std::string(http_facility_user_agent));
    if (!has_header(sent, "accept"))
        sent.emplace_back("accept", "*/*");
    // Any Origin the page gave is dropped above, so exactly one Origin goes out, the facility's.
    sent.emplace_back("origin", std::string(origin));
    return sent;
}

} // namespace frame
