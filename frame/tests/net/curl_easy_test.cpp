/*
 * Tests the curl wrapper: the no_proxy list it builds from the environment, and the text it gives
 * for a failed transfer.
 */
#include <cstdlib>
#include <curl/curl.h>
#include <frame/curl_easy.hpp>
#include <gtest/gtest.h>

TEST(CurlEasy, LoopbackIsAddedToTheEnvironmentsNoProxyList) {
    const struct {
        const char* lower;
        const char* upper;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, "localhost,127.0.0.0/8,::1"},
        {"example.org", "ignored.org", "example.org,localhost,127.0.0.0/8,::1"},
        {nullptr, ".corp", ".corp,localhost,127.0.0.0/8,::1"},
        {"*", nullptr, "*"},
    };
    for (const auto& test : cases) {
        // Overwriting or unsetting both variables on each pass keeps one case from leaking into
        // the next. The lower-case variable wins when both are set. "*" already covers every host
        // and comes back unchanged.
        test.lower ? ::setenv("no_proxy", test.lower, 1) : ::unsetenv("no_proxy");
        test.upper ? ::setenv("NO_PROXY", test.upper, 1) : ::unsetenv("NO_PROXY");
        EXPECT_EQ(frame::no_proxy_with_loopback(), test.expected);
    }
    ::unsetenv("no_proxy");
    ::unsetenv("NO_PROXY");
}

TEST(CurlEasy, AFailedTransferIsExplainedByItsErrorBuffer) {
    auto easy = frame::CurlEasy::create();
    ASSERT_TRUE(easy) << easy.error();
    auto moved = std::move(*easy); // the handle and its buffer survive a move
    curl_easy_setopt(moved.get(), CURLOPT_URL, "unknown-scheme://nowhere");
    const CURLcode code = curl_easy_perform(moved.get());
    ASSERT_NE(code, CURLE_OK);
    EXPECT_FALSE(moved.error_text(code).empty());
    // The handle's error buffer holds curl's specific message, which differs from the generic text
    // for the code.
    EXPECT_NE(moved.error_text(code), curl_easy_strerror(code)) << "the buffer's own text is preferred";
}
