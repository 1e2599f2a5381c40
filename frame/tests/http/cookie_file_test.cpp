// The cookie jar's file: records in and out, and files that cannot be read as a jar.
#include "http/cookie_file.hpp"
#include <frame/json.hpp>

#include <gtest/gtest.h>

namespace {

using frame::StoredCookie;

constexpr std::int64_t now = 1'800'000'000; // 2027-01-15T08:00:00Z

StoredCookie cookie(std::string name, std::string domain, bool suffix, std::int64_t expires) {
    StoredCookie made;
    made.name = std::move(name);
    made.value = "v-" + made.name;
    made.domain = std::move(domain);
    made.include_subdomains = suffix;
    made.path = "/api";
    made.expires = expires;
    return made;
}

TEST(CookieFile, RoundTripKeepsEveryFieldOfPersistentCookies) {
    StoredCookie secure = cookie("session", "example.com", true, now + 3600);
    secure.secure = true;
    secure.http_only = true;
    secure.value = "a=b"; // values may hold "="
    StoredCookie host_only = cookie("pref", "api.example.com", false, now + 86400);
    host_only.path = "/";
    std::vector<StoredCookie> cookies = {secure, host_only};

    std::string text = frame::cookie_file_text(cookies, now);
    auto records = frame::parse_json(text).value();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["domain"], nlohmann::json({{"Suffix", "example.com"}}));
    EXPECT_EQ(records[1]["domain"], nlohmann::json({{"HostOnly", "api.example.com"}}));
    EXPECT_EQ(records[0]["path"], "/api");
    EXPECT_EQ(records[0]["expires"], nlohmann::json({{"AtUtc", "2027-01-15T09:00:00Z"}}));
    EXPECT_EQ(records[0]["raw_cookie"], "session=a=b; HttpOnly; Secure; Path=/api; Domain=example.com; "
                                        "Expires=Fri, 15 Jan 2027 09:00:00 GMT");

    auto loaded = frame::parse_cookie_file(text, now);
    ASSERT_EQ(loaded.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded[i].name, cookies[i].name);
        EXPECT_EQ(loaded[i].value, cookies[i].value);
        EXPECT_EQ(loaded[i].domain, cookies[i].domain);
        EXPECT_EQ(loaded[i].include_subdomains, cookies[i].include_subdomains);
        EXPECT_EQ(loaded[i].path, cookies[i].path);
        EXPECT_EQ(loaded[i].secure, cookies[i].secure);
        EXPECT_EQ(loaded[i].http_only, cookies[i].http_only);
        EXPECT_EQ(loaded[i].expires, cookies[i].expires);
    }
}

TEST(CookieFile, KeepsOnlyUnexpiredCookiesWithAnExpiry) {
    std::vector<StoredCookie> cookies = {
        cookie("session-only", "a.test", false, 0), cookie("expired", "a.test", false, now - 1),
        cookie("ends-now", "a.test", false, now), cookie("alive", "a.test", false, now + 1)};
    auto records = frame::parse_json(frame::cookie_file_text(cookies, now)).value();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0]["raw_cookie"].get<std::string>().starts_with("alive="));

    // What expired while the program was not running is not loaded either.
    auto text = frame::cookie_file_text({cookie("later", "a.test", false, now + 10)}, now);
    EXPECT_EQ(frame::parse_cookie_file(text, now + 5).size(), 1u);
    EXPECT_TRUE(frame::parse_cookie_file(text, now + 10).empty());
}

TEST(CookieFile, UnreadableFilesGiveAnEmptyJarAndBadRecordsAreSkipped) {
    const std::string good = frame::cookie_file_text({cookie("a", "x.test", false, now + 60)}, now);
    for (const std::string& text : {std::string(), std::string("   "), std::string("{\"not\":\"a list\"}"),
                                    std::string("\x00\x01garbage", 9), good.substr(0, good.size() / 2),
                                    good.substr(0, good.size() - 1)})
        EXPECT_TRUE(frame::parse_cookie_file(text, now).empty()) << text;

    auto records = frame::parse_json(good).value();
    nlohmann::json mixed = nlohmann::json::array({
        records[0],
        {{"raw_cookie", "b=1"},
         {"path", "/"},
         {"domain", "NotPresent"},
         {"expires", {{"AtUtc", "2030-01-01T00:00:00Z"}}}},
        {{"raw_cookie", "c=1"},
         {"path", "/"},
         {"domain", "Empty"},
         {"expires", {{"AtUtc", "2030-01-01T00:00:00Z"}}}},
        {{"raw_cookie", "d=1"},
         {"path", "/"},
         {"domain", {{"HostOnly", "x.test"}}},
         {"expires", "SessionEnd"}},
        {{"raw_cookie", "e=1"},
         {"path", "/"},
         {"domain", {{"HostOnly", "x.test"}}},
         {"expires", {{"AtUtc", "soon"}}}},
        {{"raw_cookie", "no pair"},
         {"path", "/"},
         {"domain", {{"HostOnly", "x.test"}}},
         {"expires", {{"AtUtc", "2030-01-01T00:00:00Z"}}}},
        {{"raw_cookie", "f=1\tinjected"},
         {"path", "/"},
         {"domain", {{"HostOnly", "x.test"}}},
         {"expires", {{"AtUtc", "2030-01-01T00:00:00Z"}}}},
        42,
    });
    auto loaded = frame::parse_cookie_file(frame::json_text(mixed), now);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].name, "a");
}

TEST(CookieFile, EngineLinesRoundTrip) {
    StoredCookie made = cookie("id", "example.com", true, now + 5);
    made.http_only = true;
    EXPECT_EQ(frame::cookie_line(made), "#HttpOnly_.example.com\tTRUE\t/api\tFALSE\t1800000005\tid\tv-id");
    auto parsed = frame::parse_cookie_line(frame::cookie_line(made));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->domain, "example.com");
    EXPECT_TRUE(parsed->include_subdomains && parsed->http_only);
    EXPECT_FALSE(frame::parse_cookie_line("# a comment"));
    EXPECT_FALSE(frame::parse_cookie_line("too\tfew\tfields"));
}

TEST(CookieFile, TimesReadWithFractionsAndOffsets) {
    EXPECT_EQ(frame::parse_utc_time("2027-01-15T08:00:00Z"), now);
    EXPECT_EQ(frame::parse_utc_time("2027-01-15T08:00:00.123456Z"), now);
    EXPECT_EQ(frame::parse_utc_time("2027-01-15T10:00:00+02:00"), now);
    EXPECT_FALSE(frame::parse_utc_time("2027-01-15 08:00:00"));
    EXPECT_FALSE(frame::parse_utc_time("2027-13-15T08:00:00Z"));
    EXPECT_EQ(frame::utc_time_text(now), "2027-01-15T08:00:00Z");
}

} // namespace
