/*
 * Checks frame's user-folder lookups. XDG variables that are unset or relative fall back to a
 * folder under HOME, a relative HOME gives way to an absolute folder, and executable_path names
 * the running test binary. ScopedVariable sets each variable for the test.
 */
#include "../scoped_variable.hpp"
#include <cstdlib>
#include <frame/user_folders.hpp>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>

TEST(UserFolders, XdgFoldersFallBackUnderHomeForUnsetOrRelativeValues) {
    ScopedVariable home("HOME", "/home/ada");
    {
        ScopedVariable data("XDG_DATA_HOME", "/data");
        EXPECT_EQ(frame::xdg_folder("XDG_DATA_HOME", ".local/share"), "/data");
        EXPECT_EQ(frame::program_data_folder("com.example.tiny"), "/data/com.example.tiny");
    }
    // A relative value is ignored, as if the variable were unset.
    ScopedVariable relative("XDG_DATA_HOME", "data");
    EXPECT_EQ(frame::xdg_folder("XDG_DATA_HOME", ".local/share"), "/home/ada/.local/share");
    // program_data_folder appends the identifier to the data folder, e.g.
    // /home/ada/.local/share/com.example.tiny.
    ScopedVariable unset("XDG_DATA_HOME", nullptr);
    EXPECT_EQ(frame::program_data_folder("com.example.tiny"), "/home/ada/.local/share/com.example.tiny");
}

TEST(UserFolders, ARelativeHomeGivesWayToTheAccountsEntry) {
    ScopedVariable home("HOME", "relative/home");
    auto found = frame::home_folder();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->is_absolute());
}

TEST(UserFolders, ExecutablePathIsThisTestProgram) {
    auto path = frame::executable_path();
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "frame_posix_tests");
}
