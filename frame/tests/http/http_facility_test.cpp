// The HTTP facility against a real HTTP server on loopback: what reaches the wire, what comes back, and the
// cookie jar across restarts.
#include "../posix/temporary_folder.hpp"
#include "loopback_http_server.hpp"

#include <frame/http_facility.hpp>
#include <frame/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace {

using frame::HttpHeaderList;
using frame::HttpRequestConfig;
using frame::testing::LoopbackHttpServer;
using frame::testing::WireRequest;
using frame::testing::WireResponse;

constexpr const char* origin = "larkspur://localhost";

std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Fetched {
    frame::HttpResponseHead head;
    std::string body;
};

class HttpFacilityTest : public ::testing::Test {
  protected:
    std::filesystem::path cookie_file() const { return folder.path() / "data" / ".cookies"; }

    std::unique_ptr<frame::HttpFacility> open_facility(std::vector<std::string> resolve = {}) {
        frame::HttpFacilityOptions options;
        options.cookie_file = cookie_file();
        options.origin = origin;
        options.scope = {{"http://*", "https://*"}, {}};
        options.resolve_overrides = std::move(resolve);
        auto opened = frame::HttpFacility::open(std::move(options));
        EXPECT_TRUE(opened) << opened.error();
        return opened ? std::move(*opened) : nullptr;
    }

    static frame::Result<Fetched> fetch(frame::HttpFacility& facility, HttpRequestConfig config) {
        auto id = facility.start(std::move(config));
        if (!id)
            return frame::fail(id.error());
        auto head = facility.send(*id);
        if (!head)
            return frame::fail(head.error());
        auto body = facility.read_body(head->response_id);
        if (!body)
            return frame::fail(body.error());
        return Fetched{*head, *body};
    }

    TemporaryFolder folder;
};

std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    std::uint32_t state = 12345;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

TEST_F(HttpFacilityTest, DropsAndAddsHeadersOnTheWire) {
    LoopbackHttpServer server([](const WireRequest&) { return WireResponse{}; });
    auto facility = open_facility();
    HttpHeaderList headers = {{"accept", "application/json, text/plain"},
                              {"authorization", "Bearer t"},
                              {"connection", "close"},
                              {"cookie", "forged=1"},
                              {"Host", "evil.example"},
                              {"origin", "https://elsewhere.example"},
                              {"proxy-authorization", "Basic x"},
                              {"sec-fetch-site", "cross-site"},
                              {"x-trace", "7"}};
    ASSERT_TRUE(fetch(*facility, {"GET", server.url("/h"), headers, std::nullopt}));

    auto seen = server.requests().at(0);
    EXPECT_EQ(seen.values("accept"), std::vector<std::string>{"application/json, text/plain"});
    EXPECT_EQ(seen.values("authorization"), std::vector<std::string>{"Bearer t"});
    EXPECT_EQ(seen.values("x-trace"), std::vector<std::string>{"7"});
    EXPECT_EQ(seen.values("origin"), std::vector<std::string>{origin});
    EXPECT_EQ(seen.values("host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(server.port())});
    EXPECT_EQ(seen.values("user-agent").size(), 1u);
    EXPECT_TRUE(seen.values("user-agent")[0].starts_with("larkspur-frame-http/"));
    for (const char* absent :
         {"cookie", "proxy-authorization", "sec-fetch-site", "expect"})
        EXPECT_TRUE(seen.values(absent).empty()) << absent;
    EXPECT_NE(seen.values("connection"), std::vector<std::string>{"close"});
    ASSERT_EQ(seen.values("accept-encoding").size(), 1u); // the facility's own, for the codings it decodes
    EXPECT_NE(seen.values("accept-encoding")[0].find("gzip"), std::string::npos);

    // A User-Agent of the page's replaces the facility's; accept defaults to */*; a range asks for no coding.
    ASSERT_TRUE(
        fetch(*facility,
              {"GET", server.url("/u"), {{"range", "bytes=0-1"}, {"user-agent", "mine/1"}}, std::nullopt}));
    seen = server.requests().at(1);
    EXPECT_EQ(seen.values("user-agent"), std::vector<std::string>{"mine/1"});
    EXPECT_EQ(seen.values("accept"), std::vector<std::string>{"*/*"});
    EXPECT_EQ(seen.values("accept-encoding"), std::vector<std::string>{"identity"});
}

TEST_F(HttpFacilityTest, BodiesAndLengthsOfPostAndPut) {
    LoopbackHttpServer server([](const WireRequest&) { return WireResponse{}; });
    auto facility = open_facility();
    ASSERT_TRUE(fetch(*facility, {"POST", server.url("/empty"), {}, std::nullopt}));
    ASSERT_TRUE(fetch(*facility, {"PUT", server.url("/empty"), {}, std::nullopt}));
    const std::string binary = patterned(100'000) + std::string("\0\r\n", 3);
    ASSERT_TRUE(
        fetch(*facility, {"POST", server.url("/json"), {{"content-type", "application/json"}}, binary}));
    ASSERT_TRUE(fetch(*facility, {"post", server.url("/untyped"), {}, std::string("{\"a\":\"1\"}")}));

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 4u);
    for (int i : {0, 1}) {
        EXPECT_EQ(seen[i].values("content-length"), std::vector<std::string>{"0"}) << seen[i].method;
        EXPECT_TRUE(seen[i].values("content-type").empty());
        EXPECT_EQ(seen[i].body, "");
    }
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[1].method, "PUT");
    EXPECT_EQ(seen[2].body, binary);
    EXPECT_EQ(seen[2].values("content-type"), std::vector<std::string>{"application/json"});
    EXPECT_TRUE(seen[2].values("expect").empty());
    EXPECT_EQ(seen[3].method, "POST");
    EXPECT_TRUE(seen[3].values("content-type").empty()); // no form type of the client's own
    EXPECT_EQ(seen[3].body, "{\"a\":\"1\"}");
}

TEST_F(HttpFacilityTest, AnswerHeadKeepsEveryLineAndStandardReasonPhrase) {
    LoopbackHttpServer server([](const WireRequest& request) {
        WireResponse response;
        if (request.target == "/missing") {
            response.status = 404;
            response.reason = "Nothing Here";
        } else if (request.target == "/odd") {
            response.status = 599;
            response.reason = "Custom";
        }
        response.headers = {{"Set-Cookie", "a=1"},
                            {"Set-Cookie", "b=2"},
                            {"X-Mixed-Case", "Value"},
                            {"Content-Type", "text/plain; charset=utf-8"}};
        response.body = "body";
        return response;
    });
    auto facility = open_facility();
    auto fetched = fetch(*facility, {"GET", server.url("/missing"), {}, std::nullopt});
    ASSERT_TRUE(fetched) << fetched.error();
    EXPECT_EQ(fetched->head.status, 404);
    EXPECT_EQ(fetched->head.status_text, "Not Found");
    EXPECT_EQ(fetched->head.url, server.url("/missing"));
    HttpHeaderList expected = {{"set-cookie", "a=1"},     {"set-cookie", "b=2"},
                               {"x-mixed-case", "Value"}, {"content-type", "text/plain; charset=utf-8"},
                               {"content-length", "4"},   {"connection", "close"}};
    EXPECT_EQ(fetched->head.headers, expected);
    EXPECT_EQ(fetched->body, "body");

    fetched = fetch(*facility, {"GET", server.url("/odd"), {}, std::nullopt});
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->head.status, 599);
    EXPECT_EQ(fetched->head.status_text, "");
}

TEST_F(HttpFacilityTest, FollowsTenRedirectsAndFailsOnTheEleventh) {
    LoopbackHttpServer server([](const WireRequest& request) {
        WireResponse response;
        if (request.target == "/nowhere") {
            response.status = 302;
            response.reason = "Found";
            response.headers = {{"Location", ""}};
        } else if (request.target.starts_with("/hop/")) {
            int left = std::stoi(request.target.substr(5));
            response.status = 302;
            response.reason = "Found";
            response.headers = {{"Location", left > 1 ? "/hop/" + std::to_string(left - 1) : "/final?x=1"}};
        } else {
            response.body = "arrived via " + request.method;
        }
        return response;
    });
    auto facility = open_facility();
    auto ten = fetch(*facility, {"POST", server.url("/hop/10"), {}, std::string("payload")});
    ASSERT_TRUE(ten) << ten.error();
    EXPECT_EQ(ten->head.status, 200);
    EXPECT_EQ(ten->head.url, server.url("/final?x=1"));
    EXPECT_EQ(ten->body, "arrived via GET"); // a 302 after a POST goes on as a GET, as in browsers

    auto eleven = fetch(*facility, {"GET", server.url("/hop/11"), {}, std::nullopt});
    ASSERT_FALSE(eleven);
    EXPECT_EQ(eleven.error(), "more than 10 redirects");

    auto nowhere = fetch(*facility, {"GET", server.url("/nowhere"), {}, std::nullopt});
    ASSERT_TRUE(nowhere) << nowhere.error();
    EXPECT_EQ(nowhere->head.status, 302); // a redirect to no address is the answer itself
}

TEST_F(HttpFacilityTest, BinaryAndLargeBodiesArriveByteExact) {
    std::string every_byte;
    for (int value = 0; value < 256; ++value)
        every_byte.push_back(static_cast<char>(value));
    const std::string large = patterned(20 * 1024 * 1024);
    LoopbackHttpServer server([&](const WireRequest& request) {
        WireResponse response;
        response.headers = {{"Content-Type", "application/octet-stream"}};
        response.body = request.target == "/large" ? large : every_byte;
        return response;
    });
    auto facility = open_facility();
    auto small = fetch(*facility, {"GET", server.url("/bytes"), {}, std::nullopt});
    ASSERT_TRUE(small);
    EXPECT_EQ(small->body, every_byte);
    auto big = fetch(*facility, {"GET", server.url("/large"), {}, std::nullopt});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->body.size(), large.size());
    EXPECT_TRUE(big->body == large);
}

TEST_F(HttpFacilityTest, SmallBodiesComeWithTheHeadAndOthersAreReadApart) {
    const std::string large = patterned(100 * 1024);
    LoopbackHttpServer server([&](const WireRequest& request) {
        WireResponse response;
        if (request.target == "/missing")
            response = {404, "Not Found", {}, "no such thing"};
        else
            response.body = request.target == "/large" ? large : "a small body";
        return response;
    });
    auto facility = open_facility();
    struct Case {
        std::string address;
        std::size_t limit;
        std::optional<std::string> with_head; // none: read apart
        std::string body;
    };
    for (const auto& [address, limit, with_head, body] : {
             Case{server.url("/small"), 65536, "a small body", ""},
             Case{server.url("/missing"), 65536, "no such thing", ""},
             Case{server.url("/small"), 5, std::nullopt, "a small body"},
             Case{server.url("/small"), 0, std::nullopt, "a small body"},
             Case{server.url("/large"), 65536, std::nullopt, large},
             Case{"data:,abc", 3, "abc", ""},
             Case{"data:,abcd", 3, std::nullopt, "abcd"},
         }) {
        auto id = facility->start({"GET", address, {}, std::nullopt});
        ASSERT_TRUE(id) << id.error();
        auto sent = facility->send_reading_small_body(*id, limit);
        ASSERT_TRUE(sent) << address << ": " << sent.error();
        EXPECT_EQ(sent->body, with_head) << address << " " << limit;
        auto read = facility->read_body(sent->head.response_id);
        if (with_head) {
            EXPECT_FALSE(read) << address << ": a body that came with the head is not kept";
        } else {
            ASSERT_TRUE(read) << address << ": " << read.error();
            EXPECT_TRUE(*read == body) << address << " " << limit;
        }
    }
}

TEST_F(HttpFacilityTest, ReleasingAnOwnerEndsItsRequestsAndForgetsItsBodies) {
    LoopbackHttpServer server([](const WireRequest&) { return WireResponse{200, "OK", {}, "body"}; });
    auto facility = open_facility();
    auto sent_by = [&](std::string owner) {
        auto id = facility->start({"GET", server.url("/"), {}, std::nullopt}, std::move(owner));
        EXPECT_TRUE(id && facility->send(*id));
        return *id;
    };
    const auto unread = sent_by("main");
    const auto other_window = sent_by("other");
    const auto not_sent = facility->start({"GET", server.url("/"), {}, std::nullopt}, "main");
    ASSERT_TRUE(not_sent);
    facility->release_owner("main");
    EXPECT_FALSE(facility->read_body(unread));
    EXPECT_FALSE(facility->send(*not_sent));
    auto kept = facility->read_body(other_window);
    ASSERT_TRUE(kept) << kept.error();
    EXPECT_EQ(*kept, "body");
}

TEST_F(HttpFacilityTest, OtherSchemesAreRefusedAndDataAddressesAnsweredLocally) {
    LoopbackHttpServer server([](const WireRequest&) { return WireResponse{}; });
    auto facility = open_facility();
    for (const char* address :
         {"ftp://127.0.0.1/file", "file:///etc/passwd", "javascript:alert(1)", "no address"}) {
        auto started = facility->start({"GET", address, {}, std::nullopt});
        ASSERT_FALSE(started) << address;
        EXPECT_NE(started.error().find("not supported"), std::string::npos) << started.error();
    }
    auto data = fetch(*facility, {"GET", "data:text/plain,a%20few%20words", {}, std::nullopt});
    ASSERT_TRUE(data) << data.error();
    EXPECT_EQ(data->head.status, 200);
    EXPECT_EQ(data->head.status_text, "OK");
    EXPECT_EQ(data->head.headers, (HttpHeaderList{{"content-type", "text/plain"}}));
    EXPECT_EQ(data->body, "a few words");
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpFacilityTest, AddressesOutsideTheScopeAreRefusedBeforeSending) {
    LoopbackHttpServer server([](const WireRequest&) { return WireResponse{}; });
    frame::HttpFacilityOptions options;
    options.cookie_file = cookie_file();
    options.scope = {{"https://*"}, {}};
    auto facility = frame::HttpFacility::open(std::move(options));
    ASSERT_TRUE(facility);
    auto started = (*facility)->start({"GET", server.url("/"), {}, std::nullopt});
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find("is not allowed"), std::string::npos);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpFacilityTest, CancelledRequestsFailAndUnknownIdsAreRefused) {
    LoopbackHttpServer server([](const WireRequest&) { return WireResponse{}; });
    auto facility = open_facility();
    auto id = facility->start({"GET", server.url("/"), {}, std::nullopt});
    ASSERT_TRUE(id);
    facility->cancel(*id);
    EXPECT_FALSE(facility->send(*id));
    EXPECT_FALSE(facility->read_body(999));
    EXPECT_TRUE(server.requests().empty());
}

// The cookies of a request's one Cookie line.
std::set<std::string> cookies_sent(const WireRequest& request) {
    auto lines = request.values("cookie");
    EXPECT_LE(lines.size(), 1u);
    std::set<std::string> cookies;
    std::string_view rest = lines.empty() ? std::string_view() : std::string_view(lines[0]);
    while (!rest.empty()) {
        auto end = rest.find("; ");
        cookies.emplace(rest.substr(0, end));
        rest = end == rest.npos ? "" : rest.substr(end + 2);
    }
    return cookies;
}

// Cookies: kept across a restart and sent back only where the cookie rules say. Hosts are pointed at the
// loopback server by name, so that domains can be told apart.
TEST_F(HttpFacilityTest, CookiesSurviveARestartAndGoOnlyWhereTheyBelong) {
    LoopbackHttpServer server([](const WireRequest& request) {
        WireResponse response;
        if (request.target == "/login") {
            response.headers = {
                {"Set-Cookie", "site=1; Domain=example.co.uk; Path=/; Max-Age=3600"},
                {"Set-Cookie", "host=2; Path=/; Max-Age=3600"},
                {"Set-Cookie", "api=3; Path=/api; Max-Age=3600"},
                {"Set-Cookie", "session=4; Path=/"},
                {"Set-Cookie", "suffix=5; Domain=co.uk; Path=/; Max-Age=3600"},        // a public suffix
                {"Set-Cookie", "other=6; Domain=other.example; Path=/; Max-Age=3600"}, // not this host's
                {"Set-Cookie", "gone=7; Path=/; Max-Age=0"},
            };
        }
        return response;
    });
    const std::string port = std::to_string(server.port());
    std::vector<std::string> hosts;
    for (const char* host : {"www.example.co.uk", "shop.example.co.uk", "evil.co.uk"})
        hosts.push_back(std::string(host) + ":" + port + ":127.0.0.1");
    auto address = [&](const char* host, const char* path) {
        return "http://" + std::string(host) + ":" + port + path;
    };

    {
        auto facility = open_facility(hosts);
        ASSERT_TRUE(fetch(*facility, {"GET", address("www.example.co.uk", "/login"), {}, std::nullopt}));
    } // the program ends: the jar is written

    struct stat info {};
    ASSERT_EQ(::stat(cookie_file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(cookie_file().parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    auto facility = open_facility(hosts); // a new jar, loaded from the file
    for (const char* host : {"www.example.co.uk", "shop.example.co.uk", "evil.co.uk"})
        ASSERT_TRUE(fetch(*facility, {"GET", address(host, "/api/items"), {}, std::nullopt}));
    ASSERT_TRUE(fetch(*facility, {"GET", address("www.example.co.uk", "/"), {}, std::nullopt}));

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_EQ(cookies_sent(seen[1]), (std::set<std::string>{"api=3", "site=1", "host=2"}));
    EXPECT_EQ(cookies_sent(seen[2]), (std::set<std::string>{"site=1"}));
    EXPECT_EQ(cookies_sent(seen[3]), (std::set<std::string>{}));
    EXPECT_EQ(cookies_sent(seen[4]), (std::set<std::string>{"site=1", "host=2"}));
}

TEST_F(HttpFacilityTest, CookiesSetOnRedirectStepsAreKeptAndWrittenRightAway) {
    LoopbackHttpServer server([](const WireRequest& request) {
        WireResponse response;
        if (request.target == "/step") {
            response.status = 303;
            response.reason = "See Other";
            response.headers = {{"Set-Cookie", "step=1; Path=/; Max-Age=600"}, {"Location", "/done"}};
        }
        return response;
    });
    auto facility = open_facility();
    auto fetched = fetch(*facility, {"GET", server.url("/step"), {}, std::nullopt});
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->head.status, 200);
    EXPECT_EQ(fetched->head.url, server.url("/done"));
    EXPECT_EQ(server.requests().at(1).values("cookie"), std::vector<std::string>{"step=1"});
    facility->flush_cookies();
    std::string text = file_text(cookie_file());
    EXPECT_NE(text.find("\"step=1; Path=/; Expires="), std::string::npos) << text;
}

TEST_F(HttpFacilityTest, CorruptOrTruncatedJarFilesGiveAnEmptyWorkingJar) {
    LoopbackHttpServer server([](const WireRequest&) {
        WireResponse response;
        response.headers = {{"Set-Cookie", "fresh=1; Path=/; Max-Age=600"}};
        return response;
    });
    std::filesystem::create_directories(cookie_file().parent_path());
    for (const std::string& content :
         {std::string("[{\"raw_cookie\": \"a=1\", \"pa"), std::string("\x7f\x45LF\0", 5), std::string()}) {
        std::ofstream(cookie_file(), std::ios::binary | std::ios::trunc) << content;
        auto facility = open_facility();
        ASSERT_TRUE(facility);
        ASSERT_TRUE(fetch(*facility, {"GET", server.url("/"), {}, std::nullopt}));
        facility.reset();
        auto records = frame::parse_json(file_text(cookie_file())).value_or(nullptr);
        ASSERT_TRUE(records.is_array());
        EXPECT_EQ(records.size(), 1u);
    }
    std::filesystem::remove(cookie_file());
    EXPECT_TRUE(open_facility()); // a missing file is made
    EXPECT_TRUE(std::filesystem::exists(cookie_file()));
}

TEST_F(HttpFacilityTest, RequestsSettingCookiesAtOnceLeaveAWholeJarFile) {
    LoopbackHttpServer server([](const WireRequest& request) {
        WireResponse response;
        response.headers = {{"Set-Cookie", "c" + request.target.substr(1) + "=1; Path=/; Max-Age=600"}};
        return response;
    });
    auto facility = open_facility();
    std::vector<std::thread> senders;
    for (int i = 0; i < 16; ++i)
        senders.emplace_back([&, i] {
            EXPECT_TRUE(fetch(*facility, {"GET", server.url("/" + std::to_string(i)), {}, std::nullopt}));
        });
    for (auto& sender : senders)
        sender.join();
    facility.reset();
    auto records = frame::parse_json(file_text(cookie_file())).value_or(nullptr);
    ASSERT_TRUE(records.is_array());
    EXPECT_EQ(records.size(), 16u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(cookie_file().parent_path()), {}), 1)
        << "no temporary file is left beside the jar";
}

TEST_F(HttpFacilityTest, AFolderThatCannotBeMadeFailsTheStart) {
    std::ofstream(folder.path() / "data") << "a file where the folder should be";
    frame::HttpFacilityOptions options;
    options.cookie_file = cookie_file();
    EXPECT_FALSE(frame::HttpFacility::open(std::move(options)));
}

} // namespace

namespace {

struct FileState {
    std::string bytes;
    mode_t mode = 0;
    bool operator==(const FileState&) const = default;
};

FileState file_state(const std::filesystem::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return {file_text(file), status.st_mode & 07777};
}

} // namespace

// Whatever else is at the cookie file's name makes the start fail with a text that says so, at once: a link is
// never followed (its target keeps its mode and text), a named pipe never waited on.
TEST_F(HttpFacilityTest, ACookieFileThatIsALinkAPipeOrAFolderFailsTheStartAndIsLeftAlone) {
    TemporaryFolder elsewhere;
    const auto other = elsewhere.path() / "other.txt";
    struct Case {
        const char* what;
        std::function<void()> make;
        std::string error;
    };
    const Case cases[] = {
        {"a link to another file",
         [&] {
             std::ofstream(other) << "someone's text";
             ::chmod(other.c_str(), 0644);
             std::filesystem::create_symlink(other, cookie_file());
         },
         "Too many levels of symbolic links (os error 40)"},
        {"a named pipe", [&] { ::mkfifo(cookie_file().c_str(), 0600); },
         "not a regular file: " + cookie_file().string() + " is a named pipe"},
        {"a folder", [&] { std::filesystem::create_directory(cookie_file()); }, "Is a directory (os error 21)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder.path());
        std::filesystem::create_directories(cookie_file().parent_path());
        c.make();
        frame::HttpFacilityOptions options;
        options.cookie_file = cookie_file();
        auto opened = frame::HttpFacility::open(std::move(options));
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), "cannot open the cookie file " + cookie_file().string() + ": " + c.error);
    }
    EXPECT_TRUE(std::filesystem::is_directory(cookie_file()));
    EXPECT_EQ(file_state(other), (FileState{"someone's text", 0644}));
}

// The jar is written beside and renamed over its file: a link put at its name while the program runs is
// replaced by the jar, and the file it pointed to is not touched.
TEST_F(HttpFacilityTest, TheJarReplacesALinkPutAtItsNameInsteadOfWritingThroughIt) {
    LoopbackHttpServer server([](const WireRequest&) {
        return WireResponse{200, "OK", {{"Set-Cookie", "id=1; Path=/; Max-Age=3600"}}, ""};
    });
    const auto other = folder.path() / "other.txt";
    std::ofstream(other) << "someone's text";
    ::chmod(other.c_str(), 0644);
    {
        auto facility = open_facility();
        std::filesystem::remove(cookie_file());
        std::filesystem::create_symlink(other, cookie_file());
        ASSERT_TRUE(fetch(*facility, {"GET", server.url("/"), {}, std::nullopt}));
    }
    EXPECT_FALSE(std::filesystem::is_symlink(cookie_file()));
    EXPECT_NE(file_state(cookie_file()).bytes.find("id=1"), std::string::npos);
    EXPECT_EQ(file_state(cookie_file()).mode, 0600u);
    EXPECT_EQ(file_state(other), (FileState{"someone's text", 0644}));
}
