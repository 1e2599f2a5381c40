/*
 * Checks frame::AccessRules. With no rules, every operation is refused. An operation's address
 * scope admits an address matching any allow wildcard unless a deny wildcard also matches.
 * matches_wildcard is tested on its own for stars that match runs of any length.
 */
#include <frame/access_rules.hpp>

#include <gtest/gtest.h>

namespace {

TEST(AccessRules, EmptyRulesRefuseEverything) {
    const frame::AccessRules none;
    EXPECT_FALSE(none.check("window|close").has_value());
}

} // namespace

TEST(AccessRules, AddressScopesMatchWildcardsAndDenyWins) {
    frame::AccessRules rules;
    rules.scopes["http|fetch"] = {{"http://*", "https://*"}, {"https://blocked.example/*"}};
    struct Case {
        const char* address;
        bool admitted;
    };
    for (const auto& [address, admitted] : {
             Case{"http://127.0.0.1:8080/a?b=c", true},
             Case{"https://192.168.1.4/", true},
             Case{"https://blocked.example/x", false},
             Case{"ftp://example.com/", false},
             Case{"file:///etc/passwd", false},
             Case{"data:,hello", false},
         }) {
        EXPECT_EQ(rules.check_address("http|fetch", address).has_value(), admitted) << address;
    }
    // An operation with no scope entry refuses every address, with an error naming both the
    // address and the operation.
    EXPECT_FALSE(rules.check_address("http|other", "https://example.com/").has_value());
    EXPECT_EQ(rules.check_address("http|other", "https://x/").error(),
              "address https://x/ is not allowed for operation http|other");
}

TEST(AccessRules, WildcardsMatchRunsOfAnyLength) {
    EXPECT_TRUE(frame::matches_wildcard("*", ""));
    EXPECT_TRUE(frame::matches_wildcard("a*b*c", "a-b-x-c"));
    // Against "abcbc" the star must take "bcb", passing the first c, so matching cannot stop at
    // the earliest occurrence.
    EXPECT_TRUE(frame::matches_wildcard("a*c", "abcbc"));
    EXPECT_FALSE(frame::matches_wildcard("a*c", "abcb"));
    EXPECT_FALSE(frame::matches_wildcard("http://*", "https://x"));
}
