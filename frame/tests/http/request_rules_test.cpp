// The HTTP facility's rules that need no network: data addresses, request headers, reason phrases.
#include "http/data_address.hpp"
#include "http/header_rules.hpp"

#include <frame/http_reason_phrase.hpp>

#include <gtest/gtest.h>

namespace {

using frame::HttpHeaderList;

// The body is a std::string, so the NUL byte in the octet-stream case survives comparison.
TEST(DataAddress, DecodesMediaTypeAndBody) {
    struct Case {
        const char* address;
        const char* media_type;
        std::string body;
    };
    // The cases cover these behaviours: percent-escapes are decoded, and an omitted type defaults
    // to text/plain;charset=US-ASCII. Parameters without a type get text/plain in front, and the
    // scheme and base64 marker work in any letter case. A percent-escaped line break inside base64
    // is accepted, a lone % is kept as is, and a #fragment is dropped.
    for (const auto& [address, media_type, body] : {
             Case{"data:text/plain,hello%20world", "text/plain", "hello world"},
             Case{"data:,A%20brief%20note", "text/plain;charset=US-ASCII", "A brief note"},
             Case{"data:;charset=utf-8,%E4%BD%A0", "text/plain;charset=utf-8", "\xE4\xBD\xA0"},
             Case{"data:text/html;base64,PGI+aGk8L2I+", "text/html", "<b>hi</b>"},
             Case{"DATA:application/octet-stream;BASE64,AAH/", "application/octet-stream",
                  std::string("\0\1\xff", 3)},
             Case{"data:image/png;base64,iVBO%0ARw==", "image/png", "\x89PNG"},
             Case{"data:text/plain;base64,aGk", "text/plain", "hi"}, // padding is optional
             Case{"data:text/plain,100%", "text/plain", "100%"},
             Case{"data:text/plain,a#fragment", "text/plain", "a"},
             Case{"data:application/json,{\"a\":1}", "application/json", "{\"a\":1}"},
         }) {
        auto content = frame::decode_data_address(address);
        // ASSERT ends the whole test at the first address that fails to decode and prints the
        // decoder's error beside it.
        ASSERT_TRUE(content) << address << ": " << content.error();
        EXPECT_EQ(content->media_type, media_type) << address;
        EXPECT_EQ(content->body, body) << address;
    }
}

TEST(DataAddress, RefusesAddressesWithoutDataOrWithBrokenBase64) {
    // Refused in turn: no comma before the data, characters outside the base64 alphabet, five
    // base64 characters (a length that no padding can complete), and a scheme other than data.
    for (const char* address : {"data:text/plain", "data:;base64,@@@@", "data:;base64,abcde", "http://x/"})
        EXPECT_FALSE(frame::decode_data_address(address)) << address;
}

TEST(HeaderRules, DropsConnectionAndPrivilegedHeadersInAnyCase) {
    // Names come in mixed letter case to show that matching ignores case. The Proxy- and Sec-
    // entries are sample names from those prefixes.
    HttpHeaderList given = {
        {"Accept-Charset", "utf-8"},
        {"ACCEPT-ENCODING", "gzip"},
        {"access-control-request-headers", "x"},
        {"Access-Control-Request-Method", "PUT"},
        {"connection", "close"},
        {"Content-Length", "5"},
        {"COOKIE", "a=1"},
        {"date", "today"},
        {"DNT", "1"},
        {"expect", "100-continue"},
        {"Host", "evil"},
        {"Origin", "https://elsewhere"},
        {"referer", "https://r/"},
        {"Set-Cookie", "b=2"},
        {"te", "trailers"},
        {"Trailer", "x"},
        {"transfer-encoding", "chunked"},
        {"Upgrade", "websocket"},
        {"via", "1.1 p"},
        {"Proxy-Authorization", "Basic x"},
        {"proxy-connection", "keep-alive"},
        {"Sec-Fetch-Mode", "cors"},
        {"sec-websocket-key", "k"},
        {"authorization", "Bearer t"},
        {"x-custom", "kept"},
        {"content-type", "application/json"},
    };
    // A GET without a body. The given Content-Length, Host and Origin are dropped and no
    // content-length is added back. The origin argument takes the place of the dropped Origin.
    auto sent = frame::apply_header_rules("GET", given, false, "larkspur://localhost");
    // Kept headers stay in their given order and letter case. Then user-agent, accept and origin
    // are appended in that order, in lower case.
    HttpHeaderList expected = {
        {"authorization", "Bearer t"},
        {"x-custom", "kept"},
        {"content-type", "application/json"},
        {"user-agent", std::string(frame::http_facility_user_agent)},
        {"accept", "*/*"},
        {"origin", "larkspur://localhost"},
    };
    EXPECT_EQ(sent, expected);
}

TEST(HeaderRules, AddsWhatTheRequestLacks) {
    struct Case {
        const char* method;
        HttpHeaderList given;
        bool has_body;
        HttpHeaderList expected;
    };
    const std::string agent(frame::http_facility_user_agent);
    // Content-length 0 is added only for POST and PUT without a body. DELETE without one and POST
    // with one get none. A caller's user-agent and accept are kept and not duplicated. A range
    // header brings accept-encoding identity just before origin.
    for (const auto& [method, given, has_body, expected] : {
             Case{"POST",
                  {},
                  false,
                  {{"content-length", "0"}, {"user-agent", agent}, {"accept", "*/*"}, {"origin", "o"}}},
             Case{"PUT",
                  {},
                  false,
                  {{"content-length", "0"}, {"user-agent", agent}, {"accept", "*/*"}, {"origin", "o"}}},
             Case{"POST", {}, true, {{"user-agent", agent}, {"accept", "*/*"}, {"origin", "o"}}},
             Case{"DELETE", {}, false, {{"user-agent", agent}, {"accept", "*/*"}, {"origin", "o"}}},
             Case{"GET",
                  {{"range", "bytes=0-9"}, {"user-agent", "mine/1"}, {"accept", "text/html"}},
                  false,
                  {{"range", "bytes=0-9"},
                   {"user-agent", "mine/1"},
                   {"accept", "text/html"},
                   {"accept-encoding", "identity"},
                   {"origin", "o"}}},
         }) {
        EXPECT_EQ(frame::apply_header_rules(method, given, has_body, "o"), expected) << method;
    }
}

TEST(HeaderRules, RefusesNamesThatAreNoTokenAndValuesThatBreakLines) {
    // Commas and colons may appear in a value, and an empty value is accepted.
    EXPECT_TRUE(frame::check_header("x-ok", "a value, with: anything"));
    EXPECT_TRUE(frame::check_header("x-empty", ""));
    // A name must be non-empty with no space or colon, and a value may hold no CR, LF or NUL. The
    // last value is built with an explicit length, because the plain literal would end at its NUL.
    for (auto [name, value] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
             {"", "v"},
             {"bad name", "v"},
             {"bad:name", "v"},
             {"x", "a\r\nInjected: yes"},
             {"x", "a\nb"},
             {"x", std::string_view("a\0b", 3)}})
        EXPECT_FALSE(frame::check_header(name, value)) << name;
}

TEST(ReasonPhrase, StandardPhrasesAndNoneForUnknownCodes) {
    EXPECT_EQ(frame::http_reason_phrase(200), "OK");
    EXPECT_EQ(frame::http_reason_phrase(404), "Not Found");
    EXPECT_EQ(frame::http_reason_phrase(418), "I'm a teapot");
    EXPECT_EQ(frame::http_reason_phrase(511), "Network Authentication Required");
    // Codes without a standard phrase, such as 599 and 0, give an empty string rather than
    // failing.
    EXPECT_EQ(frame::http_reason_phrase(599), "");
    EXPECT_EQ(frame::http_reason_phrase(0), "");
}

} // namespace
