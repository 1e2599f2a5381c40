/*
 * Tests the suite's default access rules. It checks the exact number of grants, that each
 * operation the pages call passes check, and that a list of absent or near-miss names fails with
 * an error naming the operation. It also checks that every granted name has the form area|name,
 * using lowercase letters and underscores only.
 */
#include <larkspur/suite/grants.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

// Built once on first use and shared by every test in the process, so default_grants runs a single
// time.
const frame::AccessRules& suite_rules() {
    static const frame::AccessRules rules = larkspur::suite::default_grants();
    return rules;
}

// Pins the size of the grant set, so adding or removing any grant fails here; the tester's config
// test also assumes these 102 sit under its 107.
TEST(AccessRules, GrantsExactly102Operations) {
    EXPECT_EQ(suite_rules().granted.size(), 102u);
}

TEST(AccessRules, GrantsWhatThePagesCall) {
    for (const char* operation : {"window|create",
                                  "window|close",
                                  "window|minimize",
                                  "window|unminimize",
                                  "window|toggle_maximize",
                                  "window|set_focus",
                                  "window|set_always_on_top",
                                  "window|start_dragging",
                                  "window|is_minimized",
                                  "window|is_visible",
                                  "window|is_maximized",
                                  "window|inner_size",
                                  "window|outer_position",
                                  "window|title",
                                  "webview|create_webview_window",
                                  "event|listen",
                                  "event|unlisten",
                                  "event|emit",
                                  "event|emit_to",
                                  "path|resolve_directory",
                                  "path|join",
                                  "path|dirname",
                                  "path|basename",
                                  "path|extname",
                                  "path|is_absolute",
                                  "path|normalize",
                                  "path|resolve",
                                  "app|name",
                                  "app|version",
                                  "app|identifier"}) {
        EXPECT_TRUE(suite_rules().check(operation).has_value()) << operation;
    }
}

// The near misses show that check matches whole names exactly: a different case ("window|Close"),
// a trailing space, an extra suffix, an empty area or name, and the empty string are all refused.
TEST(AccessRules, RefusesWhatIsNotGrantedNamingTheOperation) {
    for (const char* operation : {"window|show",
                                  "window|hide",
                                  "window|maximize",
                                  "window|unmaximize",
                                  "window|center",
                                  "window|set_position",
                                  "window|set_size",
                                  "window|set_title",
                                  "window|destroy",
                                  "window|set_min_size",
                                  "window|set_decorations",
                                  "webview|show",
                                  "webview|hide",
                                  "webview|close",
                                  "webview|set_focus",
                                  "app|show",
                                  "app|hide",
                                  "fs|read_file",
                                  "",
                                  "window|",
                                  "|close",
                                  "window|Close",
                                  "window|close ",
                                  "window|closex"}) {
        const frame::Result<void> result = suite_rules().check(operation);
        ASSERT_FALSE(result.has_value()) << operation;
        // The error always has the form "operation <name> is not allowed", e.g. "operation
        // window|show is not allowed".
        EXPECT_EQ(result.error(), "operation " + std::string(operation) + " is not allowed");
    }
}

// E.g. "window|set_focus": the bar is at index 6 (greater than 0), 7 is less than the length 16,
// and every other character is a lowercase letter or an underscore. A digit, a capital, a space or
// a second bar would fail the loop.
TEST(AccessRules, OperationNamesAreAreaBarSnakeCase) {
    for (const std::string& operation : suite_rules().granted) {
        const std::size_t bar = operation.find('|');
        ASSERT_NE(bar, std::string::npos) << operation;
        EXPECT_GT(bar, 0u) << operation;
        EXPECT_LT(bar + 1, operation.size()) << operation;
        for (std::size_t index = 0; index < operation.size(); ++index) {
            const char c = operation[index];
            EXPECT_TRUE(index == bar || (c >= 'a' && c <= 'z') || c == '_') << operation;
        }
    }
}

} // namespace
