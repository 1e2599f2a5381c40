/*
 * Checks that program_data_folder and resolve_directory follow the XDG base-directory variables.
 * They must fall back under HOME when a variable is absent or relative, and refuse unknown
 * directory names. ScopedVariable sets an environment variable for its block, so each nested block
 * gives its case its own value.
 */
#include "../scoped_variable.hpp"
#include "app/path_resolver.hpp"
#include <frame/user_folders.hpp>
#include <cstdlib>
#include <gtest/gtest.h>

TEST(PathResolver, FollowsTheXdgVariablesAndFallsBackUnderHome) {
    frame::Identity identity{"LarkspurTool", "2.0.0", "com.larkspur.larkspurtool", "larkspurtool"};
    // HOME is fixed so every fallback path below is predictable.
    ScopedVariable home("HOME", "/home/ada");
    {
        ScopedVariable data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(frame::program_data_folder(identity.identifier), "/data/com.larkspur.larkspurtool");
        EXPECT_EQ(frame::resolve_directory("AppLocalData", identity).value(),
                  "/data/com.larkspur.larkspurtool");
    }
    {
        // A relative value is not a base directory: the default applies.
        ScopedVariable data("XDG_DATA_HOME", "relative/data");
        EXPECT_EQ(frame::resolve_directory("AppData", identity).value(),
                  "/home/ada/.local/share/com.larkspur.larkspurtool");
    }
    // Given nullptr for XDG_CONFIG_HOME, AppConfig is expected under HOME/.config followed by the
    // identifier.
    ScopedVariable config("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(frame::resolve_directory("AppConfig", identity).value(),
              "/home/ada/.config/com.larkspur.larkspurtool");
    EXPECT_EQ(frame::resolve_directory("Home", identity).value(), "/home/ada");
    EXPECT_EQ(frame::resolve_directory("Download", identity).value(), "/home/ada/Downloads");
    auto unknown = frame::resolve_directory("Nowhere", identity);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "unknown base directory Nowhere");
}
