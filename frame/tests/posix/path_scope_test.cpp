#include "temporary_folder.hpp"
#include <fstream>
#include <frame/path_scope.hpp>
#include <gtest/gtest.h>
#include <optional>

namespace {

namespace fs = std::filesystem;

// A home with a data folder, a Downloads folder and secrets beside them, in a real file system.
class PathScopeTest : public testing::Test {
  protected:
    void SetUp() override {
        m_root = fs::canonical(m_folder.path());
        for (const char* folder : {"data/sub", "Downloads/a/b", ".ssh", "etc", "picked-folder/inner", "Documents"})
            fs::create_directories(m_root / folder);
        for (const char* file : {".ssh/id_rsa", "data/settings.json", "data/sub/deep.json", "Downloads/a/b/c.md",
                                 "etc/passwd", "Documents/picked.md", "Documents/other.md", "picked-folder/inner/x.md"})
            std::ofstream(m_root / file) << "x";
        fs::create_symlink(m_root / "etc", m_root / "Downloads/etc-link");
        fs::create_symlink("../.ssh/id_rsa", m_root / "Downloads/key-link");
        fs::create_symlink(m_root / "etc/new-file", m_root / "Downloads/dangling-link");
        fs::create_symlink(m_root / "Downloads/a", m_root / "Documents/into-downloads");

        const std::map<std::string, fs::path, std::less<>> folders = {{"APPDATA", m_root / "data"},
                                                                       {"DOWNLOAD", m_root / "Downloads"}};
        for (const char* pattern : {"$APPDATA", "$APPDATA/*", "$DOWNLOAD", "$DOWNLOAD/*", "$DOWNLOAD/**"})
            m_scope.allow(frame::scope_entry_from_pattern(pattern, folders).value());
    }

    bool admits(const std::string& relative) const { return m_scope.check(m_root.string() + "/" + relative).has_value(); }

    TemporaryFolder m_folder;
    fs::path m_root;
    frame::PathScope m_scope;
};

TEST_F(PathScopeTest, EachPatternReachesWhatItSays) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"data", true},                    // $APPDATA
        {"data/settings.json", true},      // $APPDATA/*: one level
        {"data/new-file.json", true},      // entries that do not exist yet
        {"data/sub/deep.json", false},     // two levels below the data folder
        {"Downloads", true},               // $DOWNLOAD
        {"Downloads/a/b/c.md", true},      // $DOWNLOAD/**: any depth
        {"Downloads/a/b/new/d.md", true},  // below folders still to be made
        {"Documents/other.md", false},     // never granted
        {"Documents/into-downloads/b/c.md", true}, // a link into Downloads reaches what it points at
        {"", false},
    };
    for (const auto& [path, allowed] : cases)
        EXPECT_EQ(admits(path), allowed) << path;
}

TEST_F(PathScopeTest, NoPathUnderAnAllowedFolderLeadsOutsideIt) {
    for (const char* path : {"Downloads/../.ssh/id_rsa", "Downloads/a/../../.ssh/id_rsa",
                             "Downloads/missing/../../.ssh/id_rsa", "Downloads/etc-link/passwd",
                             "Downloads/etc-link", "Downloads/key-link", "Downloads/dangling-link",
                             "data/../.ssh/id_rsa", "data/./sub/deep.json", "Downloads/etc-link/../.ssh/id_rsa"})
        EXPECT_FALSE(admits(path)) << path;
    EXPECT_FALSE(m_scope.check("relative/Downloads/a.md"));
}

TEST_F(PathScopeTest, TheCheckAnswersTheResolvedPathThatIsThenUsed) {
    auto resolved = m_scope.check(m_root.string() + "/Downloads/a/./b/../b/c.md");
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, m_root / "Downloads/a/b/c.md");
    auto refused = m_scope.check(m_root.string() + "/Documents/other.md");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("Documents/other.md"), std::string::npos);
}

// Removing or renaming acts on the entry the path names: a link there is itself the entry, wherever it points.
TEST_F(PathScopeTest, AnEntryCheckResolvesTheFoldersButKeepsTheLastName) {
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
        {"Downloads/key-link", "Downloads/key-link"},         // a link to a file outside: the link itself
        {"Downloads/etc-link", "Downloads/etc-link"},         // a link to a folder outside
        {"Downloads/dangling-link", "Downloads/dangling-link"},
        {"Documents/into-downloads/b/c.md", "Downloads/a/b/c.md"}, // folders still resolved
        {"Downloads/a/b/..", "Downloads/a"},                  // a last ".." is resolved
        {"Downloads/etc-link/passwd", std::nullopt},          // a linked folder still leads outside
        {"Downloads/../.ssh/id_rsa", std::nullopt},
        {"Documents/into-downloads", std::nullopt},           // the link itself is outside
    };
    for (const auto& [path, expected] : cases) {
        auto answered = m_scope.check_entry(m_root.string() + "/" + path);
        ASSERT_EQ(answered.has_value(), expected.has_value()) << path;
        if (expected)
            EXPECT_EQ(*answered, m_root / *expected) << path;
    }
}

TEST_F(PathScopeTest, APickedOrDroppedFileAddsItselfAndAFolderEverythingBelowIt) {
    m_scope.allow_picked(m_root / "Documents/picked.md");
    EXPECT_TRUE(admits("Documents/picked.md"));
    EXPECT_FALSE(admits("Documents/other.md"));
    EXPECT_FALSE(admits("Documents"));

    m_scope.allow_picked(m_root / "picked-folder");
    EXPECT_TRUE(admits("picked-folder"));
    EXPECT_TRUE(admits("picked-folder/inner/x.md"));
    EXPECT_FALSE(admits("picked-folder/../Documents/other.md"));
}

TEST(ScopePatterns, OnlyKnownFoldersInTheThreeForms) {
    const std::map<std::string, fs::path, std::less<>> folders = {{"DOWNLOAD", "/home/ada/Downloads"}};
    EXPECT_EQ(frame::scope_entry_from_pattern("$DOWNLOAD/**", folders)->reach, frame::ScopeReach::AnyDepth);
    EXPECT_EQ(frame::scope_entry_from_pattern("$DOWNLOAD/*", folders)->reach, frame::ScopeReach::DirectEntries);
    EXPECT_EQ(frame::scope_entry_from_pattern("$DOWNLOAD", folders)->reach, frame::ScopeReach::Itself);
    EXPECT_FALSE(frame::scope_entry_from_pattern("$HOME/*", folders));
    EXPECT_FALSE(frame::scope_entry_from_pattern("/etc/*", folders));
}

} // namespace
