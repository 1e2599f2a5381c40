#pragma once
// The cookie jar's file: a JSON array of cookie records, one for each persistent, unexpired cookie:
//   {"raw_cookie": "id=7; Secure; Path=/; Domain=example.com; Expires=Fri, 01 Jan 2027 00:00:00 GMT",
//    "path": "/", "domain": {"Suffix": "example.com"}, "expires": {"AtUtc": "2027-01-01T00:00:00Z"}}
// "domain" is {"HostOnly": host}, {"Suffix": domain}, "NotPresent" or "Empty"; "expires" is {"AtUtc": time}
// or "SessionEnd".
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// One cookie as the cookie engine keeps it.
struct StoredCookie {
    std::string domain; // without a leading dot
    bool include_subdomains = false;
    std::string path = "/";
    bool secure = false;
    bool http_only = false;
    std::int64_t expires = 0; // seconds since 1970 (UTC); 0 for a session cookie
    std::string name;
    std::string value;
};

// A line of the engine's cookie list (the tab-separated Netscape form) and back. Nothing for a line that is
// not a cookie.
std::optional<StoredCookie> parse_cookie_line(std::string_view line);
std::string cookie_line(const StoredCookie& cookie);

// The file's text for the cookies that have an expiry time after now.
std::string cookie_file_text(const std::vector<StoredCookie>& cookies, std::int64_t now);
// The usable cookies of a file's text: records that name a host or domain and expire after now. A text that
// is no JSON array (empty, corrupt, cut short) gives none; a record that cannot be read is skipped.
std::vector<StoredCookie> parse_cookie_file(std::string_view text, std::int64_t now);

// "2027-01-01T00:00:00Z" and back (fractions and offsets are read); nothing for a text that is no such time.
std::string utc_time_text(std::int64_t seconds);
std::optional<std::int64_t> parse_utc_time(std::string_view text);

} // namespace frame
