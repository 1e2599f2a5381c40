/*
 * Checks may_open_in_browser: only lower-case http, https, mailto and tel addresses pass, starting
 * at the first character and with a word character and at least one more after the scheme.
 */
#include <frame/desktop_facilities.hpp>
#include <gtest/gtest.h>

TEST(OpenInBrowser, OnlyMailTelAndWebAddressesWithAWordAfterTheScheme) {
    const std::pair<const char*, bool> cases[] = {
        {"https://example.com/help", true},
        {"http://a.b", true},
        {"mailto:ada@example.com", true},
        {"tel:12345", true},
        {"https://x", false},         // a word character, then at least one more character
        {"https:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"HTTPS://example.com", false}, // the scheme as written
        {" https://example.com", false},
        {"ftp://example.com", false},
        {"", false},
    };
    // The address is printed on failure so the failing case can be seen.
    for (const auto& [address, allowed] : cases)
        EXPECT_EQ(frame::may_open_in_browser(address), allowed) << address;
}
