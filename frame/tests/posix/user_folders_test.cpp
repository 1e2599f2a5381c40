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
    ScopedVariable relative("XDG_DATA_HOME", "data");
    EXPECT_EQ(frame::xdg_folder("XDG_DATA_HOME", ".local/share"), "/home/ada/.local/share");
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

TEST(UserFolders, TheDownloadFolderComesFromUserDirsWhenSet) {
    const std::filesystem::path home = "/home/ada";
    const struct {
        const char* text;
        std::optional<std::filesystem::path> expected;
    } cases[] = {
        {"# written by the desktop\nXDG_DOWNLOAD_DIR=\"$HOME/Hämtningar\"\n", "/home/ada/Hämtningar"},
        {"XDG_DOWNLOAD_DIR=\"/data/dl\"\n", "/data/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", std::nullopt}, // the home folder itself: not set
        {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"relative\"\n", std::nullopt},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a\"\nXDG_DOWNLOAD_DIR=\"$HOME/b\"", "/home/ada/b"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(frame::user_folder_from_dirs_file(row.text, "XDG_DOWNLOAD_DIR", home), row.expected) << row.text;
}
