/*
 * Converts stored cookies to and from two text forms: a seven-field tab-separated line, and a JSON
 * array of records that each hold a Set-Cookie text beside separate domain, path and expiry
 * objects. Writing the JSON form skips cookies whose expiry is not after now. Reading it drops any
 * record that is expired or malformed, or whose fields hold tabs or line ends. The UTC timestamp
 * helpers at the end write and read the expiry text.
 */
#include "cookie_file.hpp"
#include "ascii_text.hpp"
#include <frame/json.hpp>


#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <ctime>

namespace frame {
namespace {

using json = nlohmann::json;

// Keeps empty pieces: "a;;b" gives "a", "", "b", and empty text gives one empty piece, so callers
// may always use front().
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (;;) {
        auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        text.remove_prefix(at + 1);
    }
}

// gmtime_r breaks the seconds into UTC fields; 64 bytes hold the output of both formats used here.
std::string format_utc(std::int64_t seconds, const char* format) {
    std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    std::strftime(text, sizeof text, format, &parts);
    return text;
}

// "Fri, 01 Jan 2027 00:00:00 GMT"
std::string http_date_text(std::int64_t seconds) {
    return format_utc(seconds, "%a, %d %b %Y %H:%M:%S GMT");
}

// Domain is written only for cookies that cover subdomains; the reader takes domain, path and
// expiry from the record's own fields, not from this text.
std::string raw_cookie_text(const StoredCookie& cookie) {
    std::string raw = cookie.name + "=" + cookie.value;
    if (cookie.http_only)
        raw += "; HttpOnly";
    if (cookie.secure)
        raw += "; Secure";
    raw += "; Path=" + cookie.path;
    if (cookie.include_subdomains)
        raw += "; Domain=" + cookie.domain;
    raw += "; Expires=" + http_date_text(cookie.expires);
    return raw;
}

// Name, value, Secure and HttpOnly of a cookie in Set-Cookie form.
std::optional<StoredCookie> read_raw_cookie(std::string_view raw) {
    // Example: "id=7; Secure; Path=/" gives name "id", value "7" and secure; every attribute but
    // Secure and HttpOnly is ignored.
    auto parts = split(raw, ';');
    StoredCookie cookie;
    std::string_view pair = trim_blanks(parts.front());
    auto equals = pair.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    cookie.name = std::string(trim_blanks(pair.substr(0, equals)));
    cookie.value = std::string(trim_blanks(pair.substr(equals + 1)));
    if (cookie.name.empty())
        return std::nullopt;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        // With no '=' the whole part is kept, and with one, only the text before it counts, so
        // "Secure=x" still sets secure.
        std::string_view attribute = trim_blanks(parts[i].substr(0, parts[i].find('=')));
        if (equal_ignoring_case(attribute, "secure"))
            cookie.secure = true;
        else if (equal_ignoring_case(attribute, "httponly"))
            cookie.http_only = true;
    }
    return cookie;
}

std::optional<StoredCookie> read_record(const json& record, std::int64_t now) {
    if (!record.is_object())
        return std::nullopt;
    auto raw = record.find("raw_cookie");
    auto domain = record.find("domain");
    auto expires = record.find("expires");
    if (raw == record.end() || !raw->is_string() || domain == record.end() || !domain->is_object() ||
        expires == record.end() || !expires->is_object())
        return std::nullopt; // a cookie without a domain or without an expiry does not outlive its session
    auto cookie = read_raw_cookie(raw->get_ref<const std::string&>());
    if (!cookie)
        return std::nullopt;

    // HostOnly wins when a record has both HostOnly and Suffix.
    if (auto host = domain->find("HostOnly"); host != domain->end() && host->is_string()) {
        cookie->domain = host->get<std::string>();
    } else if (auto suffix = domain->find("Suffix"); suffix != domain->end() && suffix->is_string()) {
        cookie->domain = suffix->get<std::string>();
        cookie->include_subdomains = true;
    } else {
        return std::nullopt;
    }
    // Leading dots are stripped, so ".example.org" becomes "example.org", matching
    // parse_cookie_line.
    while (cookie->domain.starts_with('.'))
        cookie->domain.erase(0, 1);
    // Tabs and line ends would break the field layout of cookie_line.
    if (cookie->domain.empty() || cookie->domain.find_first_of("\t\r\n") != std::string::npos)
        return std::nullopt;

    auto at = expires->find("AtUtc");
    if (at == expires->end() || !at->is_string())
        return std::nullopt;
    auto time = parse_utc_time(at->get_ref<const std::string&>());
    // An expiry equal to now counts as expired, the same test cookie_file_text uses when writing.
    if (!time || *time <= now)
        return std::nullopt;
    cookie->expires = *time;

    // The path falls back to "/" when it is missing or does not start with a slash.
    cookie->path = "/";
    if (auto path = record.find("path");
        path != record.end() && path->is_string() && path->get_ref<const std::string&>().starts_with('/'))
        cookie->path = path->get<std::string>();
    for (const std::string* text : {&cookie->name, &cookie->value, &cookie->path})
        if (text->find_first_of("\t\r\n") != std::string::npos)
            return std::nullopt;
    return cookie;
}

} // namespace

// A "#HttpOnly_" prefix marks an HttpOnly cookie; any other line starting with '#' is a comment.
// The seven fields are domain, subdomain flag, path, secure flag, expiry, name and value.
std::optional<StoredCookie> parse_cookie_line(std::string_view line) {
    StoredCookie cookie;
    constexpr std::string_view http_only_prefix = "#HttpOnly_";
    if (line.starts_with(http_only_prefix)) {
        cookie.http_only = true;
        line.remove_prefix(http_only_prefix.size());
    } else if (line.starts_with('#')) {
        return std::nullopt;
    }
    auto fields = split(line, '\t');
    if (fields.size() != 7)
        return std::nullopt;
    cookie.domain = std::string(fields[0]);
    while (cookie.domain.starts_with('.'))
        cookie.domain.erase(0, 1);
    // Only the exact text "TRUE" counts; "true" reads as false.
    cookie.include_subdomains = fields[1] == "TRUE";
    cookie.path = std::string(fields[2]);
    cookie.secure = fields[3] == "TRUE";
    // The expiry must be a whole decimal number filling its field: "12x" and "" are rejected.
    auto [end, error] =
        std::from_chars(fields[4].data(), fields[4].data() + fields[4].size(), cookie.expires);
    if (error != std::errc() || end != fields[4].data() + fields[4].size())
        return std::nullopt;
    cookie.name = std::string(fields[5]);
    cookie.value = std::string(fields[6]);
    return cookie;
}

std::string cookie_line(const StoredCookie& cookie) {
    std::string line = cookie.http_only ? "#HttpOnly_" : "";
    // Subdomain cookies get a leading dot, which parse_cookie_line strips again.
    line += cookie.include_subdomains ? "." + cookie.domain : cookie.domain;
    line += cookie.include_subdomains ? "\tTRUE\t" : "\tFALSE\t";
    line += cookie.path;
    line += cookie.secure ? "\tTRUE\t" : "\tFALSE\t";
    line += std::to_string(cookie.expires) + "\t" + cookie.name + "\t" + cookie.value;
    return line;
}

std::string cookie_file_text(const std::vector<StoredCookie>& cookies, std::int64_t now) {
    json records = json::array();
    for (const auto& cookie : cookies) {
        // A session cookie has expiry 0, which is never after now.
        if (cookie.expires <= now)
            continue; // session cookies (0) and expired ones
        records.push_back({
            {"raw_cookie", raw_cookie_text(cookie)},
            {"path", cookie.path},
            {"domain", {{cookie.include_subdomains ? "Suffix" : "HostOnly", cookie.domain}}},
            {"expires", {{"AtUtc", utc_time_text(cookie.expires)}}},
        });
    }
    return json_text(records);
}

std::vector<StoredCookie> parse_cookie_file(std::string_view text, std::int64_t now) {
    // Text that does not parse becomes null and yields an empty list; otherwise each bad record is
    // skipped on its own.
    json records = parse_json(text).value_or(nullptr);
    std::vector<StoredCookie> cookies;
    if (!records.is_array())
        return cookies;
    for (const auto& record : records)
        if (auto cookie = read_record(record, now))
            cookies.push_back(std::move(*cookie));
    return cookies;
}

std::string utc_time_text(std::int64_t seconds) {
    return format_utc(seconds, "%Y-%m-%dT%H:%M:%SZ");
}

// Accepts "2027-01-01T02:00:00+02:00": the offset is 7200 seconds, subtracted to give midnight
// UTC. A fractional part after the seconds is dropped.
std::optional<std::int64_t> parse_utc_time(std::string_view text) {
    std::tm parts{};
    int consumed = 0;
    // sscanf needs a null-terminated string, which a string_view does not promise.
    std::string copy(text);
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &parts.tm_year, &parts.tm_mon, &parts.tm_mday,
                    &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &consumed) != 6)
        return std::nullopt;
    // %n gave the count of characters read, so rest is the text after the seconds.
    std::string_view rest = std::string_view(copy).substr(static_cast<std::size_t>(consumed));
    if (rest.starts_with('.')) {
        rest.remove_prefix(1);
        while (!rest.empty() && std::isdigit(static_cast<unsigned char>(rest.front())))
            rest.remove_prefix(1);
    }
    std::int64_t offset = 0;
    if (rest == "Z" || rest == "z") {
    } else if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':') {
        int hours = 0, minutes = 0;
        if (std::sscanf(std::string(rest.substr(1)).c_str(), "%2d:%2d", &hours, &minutes) != 2)
            return std::nullopt;
        // "-05:30" gives -(5*3600 + 30*60) = -19800, so subtracting it adds 19800 seconds.
        offset = (rest[0] == '+' ? 1 : -1) * (hours * 3600 + minutes * 60);
    } else {
        return std::nullopt;
    }
    // Seconds up to 60 let a leap second through.
    if (parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1 || parts.tm_mday > 31 ||
        parts.tm_hour > 23 || parts.tm_min > 59 || parts.tm_sec > 60)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0.
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&parts)) - offset;
}

} // namespace frame
