/*
 * Checks two download rules. is_own_page_download accepts a download only when the page is on the
 * program's origin and the request is a blob address of that same origin. offered_file_name turns
 * a page's suggested name into one file name for the chosen folder. Each test walks a table of
 * cases and streams the failing input into its message.
 */
#include "app/download_rule.hpp"
#include <gtest/gtest.h>

namespace {

// The origin both rules compare against; the look-alike rows below each differ from it in one
// piece (host suffix, user part, port).
constexpr const char* origin = "larkspur://localhost";

// The rows show origins are compared exactly, not by prefix: "localhost.evil", "localhost@evil"
// and "localhost:8080" all begin with the origin text yet are refused. A blank page or about:blank
// is refused too.
TEST(DownloadRule, OnlyABlobOfTheProgramsOriginFromTheProgramsOwnPage) {
    struct Case {
        const char* page;
        const char* request;
        bool taken;
    };
    const Case cases[] = {
        {"larkspur://localhost/#/editor", "blob:larkspur://localhost/5f1e-22", true},
        {"larkspur://localhost/index.html", "blob:larkspur://localhost/x", true},
        // a remote page or a remote document's frame, whatever it asks for
        {"http://127.0.0.1:8000/dl.html", "http://127.0.0.1:8000/report.txt", false},
        {"http://127.0.0.1:8000/dl.html", "blob:http://127.0.0.1:8000/5f1e", false},
        {"http://127.0.0.1:8000/dl.html", "blob:larkspur://localhost/5f1e", false},
        // the program's page, but an address it did not make itself
        {"larkspur://localhost/#/editor", "http://127.0.0.1:8000/report.txt", false},
        {"larkspur://localhost/#/editor", "data:text/plain,owned", false},
        {"larkspur://localhost/#/editor", "larkspur://localhost/index.html", false},
        {"larkspur://localhost/#/editor", "blob:null/5f1e", false},
        {"larkspur://localhost/#/editor", "blob:http://127.0.0.1:8000/5f1e", false},
        // look-alike origins
        {"larkspur://localhost/#/editor", "blob:larkspur://localhost.evil/5f1e", false},
        {"larkspur://localhost/#/editor", "blob:larkspur://localhost@evil/5f1e", false},
        {"larkspur://localhost/#/editor", "blob:larkspur://localhost:8080/5f1e", false},
        {"larkspur://localhost.evil/", "blob:larkspur://localhost/5f1e", false},
        {"about:blank", "blob:larkspur://localhost/5f1e", false},
        {"", "blob:larkspur://localhost/5f1e", false},
    };
    // Structured bindings unpack each row; the streamed page and request identify which row
    // failed.
    for (const auto& [page, request, taken] : cases)
        EXPECT_EQ(frame::is_own_page_download(origin, page, request), taken) << page << " -> " << request;
}

// The rows show directory parts are stripped to the last component ("../../.bashrc" gives
// ".bashrc") and control characters are dropped ("a\nb\x01.md" gives "ab.md"). A name that is
// empty, is "..", or ends in a slash falls back to "download".
TEST(DownloadRule, OfferedNameIsOneNameInTheChosenFolder) {
    const std::pair<const char*, const char*> cases[] = {
        {"notes.md", "notes.md"},
        {"笔记 1.html", "笔记 1.html"},
        {"../../.bashrc", ".bashrc"},
        {"/etc/passwd", "passwd"},
        {"a\nb\x01.md", "ab.md"},
        {"", "download"},
        {"..", "download"},
        {"folder/", "download"},
    };
    for (const auto& [suggested, offered] : cases)
        EXPECT_EQ(frame::offered_file_name(suggested), offered) << suggested;
}

} // namespace
