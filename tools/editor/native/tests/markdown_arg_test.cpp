/*
 * Tests find_markdown_arg and absolute_against from a fixture that makes a temporary folder the
 * process's working folder. The fixture fills that folder with files, folders and links whose
 * names do and do not end in .md. A table of argument lists checks which argument is picked and
 * the absolute form returned. Further tests check that relative paths are taken against the folder
 * passed in and that bytes which are not UTF-8 are replaced.
 */
#include "editor.hpp"
#include "temporary_folder.hpp"
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Runs the test inside a folder, so relative arguments are tested against it.
class MarkdownArgTest : public testing::Test {
  protected:
    // SetUp saves the working folder and moves into the temporary one, so every relative name made
    // below lands there.
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
        touch("notes.txt");
        touch("README.MD");
        touch("other.markdown");
        touch(".md");
        touch("first.md");
        touch("second.md");
        // A folder whose name ends in .md: the extension matches, but it is not a regular file.
        std::filesystem::create_directory("folder.md");
        std::filesystem::create_directory("sub");
        // Relative link targets resolve in this folder: link.md leads to first.md, and dangling.md
        // leads to nothing.
        std::filesystem::create_symlink("first.md", "link.md");
        std::filesystem::create_symlink("missing.md", "dangling.md");
    }
    // TearDown runs before the fixture's members are destroyed, so the process leaves the folder
    // before m_folder goes away.
    void TearDown() override { std::filesystem::current_path(m_previous); }
    static void touch(const char* name) { std::ofstream(name) << "# text\n"; }

    TemporaryFolder m_folder;
    std::filesystem::path m_previous;
};

struct Case {
    const char* what;
    std::vector<std::string> args;
    std::optional<std::string> expected;
};

TEST_F(MarkdownArgTest, PicksTheFirstExistingMarkdownFileMadeAbsoluteAgainstTheStartsFolder) {
    const std::string folder = m_folder.path().string();
    // Each row names its case, gives the arguments with the program path first, and gives the
    // expected absolute path or nullopt.
    const std::vector<Case> cases = {
        {"capital extension after a text file", {"prog", "notes.txt", "README.MD"}, folder + "/README.MD"},
        {"folder named x.md, then a .markdown file", {"prog", "folder.md", "other.markdown"}, folder + "/other.markdown"},
        {"first of two", {"prog", "first.md", "second.md"}, folder + "/first.md"},
        {"a file named .md has no extension", {"prog", ".md"}, std::nullopt},
        {"a '..' component has no extension", {"prog", "sub/.."}, std::nullopt},
        {"'.' and repeated slashes go, '..' stays", {"prog", ".//sub/../first.md"}, folder + "/sub/../first.md"},
        {"a link to a file is followed, not resolved", {"prog", "link.md"}, folder + "/link.md"},
        {"a dangling link does not qualify", {"prog", "dangling.md", "second.md"}, folder + "/second.md"},
        {"a path whose state cannot be read (a file used as a folder)", {"prog", "first.md/x.md"}, std::nullopt},
        {"a path whose state cannot be read (name too long)", {"prog", std::string(300, 'a') + ".md"}, std::nullopt},
        {"a missing file", {"prog", "absent.md"}, std::nullopt},
        {"the program path is skipped", {"first.md"}, std::nullopt},
        {"the program path is skipped, the next argument counts", {"first.md", "second.md"}, folder + "/second.md"},
        {"no arguments at all", {}, std::nullopt},
        {"an absolute path is kept", {"prog", folder + "/first.md"}, folder + "/first.md"},
    };
    // The folder is passed explicitly; it equals the working folder here, but relative names are
    // joined to this argument, not to the process's folder.
    for (const Case& row : cases) {
        EXPECT_EQ(larkspur::editor::find_markdown_arg(row.args, folder), row.expected) << row.what;
    }
}

// A later start hands over its own working folder: its relative path is tested there, not in the running
// copy's folder, and a start whose folder is not known names no relative file.
TEST_F(MarkdownArgTest, ARelativePathIsTestedInTheFolderOfTheStartThatNamedIt) {
    std::filesystem::create_directory("docs");
    touch("docs/only-here.md");
    const std::string docs = (m_folder.path() / "docs").string();
    const std::vector<std::string> args{"prog", "only-here.md"};
    // only-here.md exists only under docs, so it is found against docs and not against the
    // fixture's folder.
    EXPECT_EQ(larkspur::editor::find_markdown_arg(args, docs), docs + "/only-here.md");
    EXPECT_EQ(larkspur::editor::find_markdown_arg(args, m_folder.path().string()), std::nullopt);
    // An empty working folder does not start with "/", so no relative argument can be made
    // absolute.
    EXPECT_EQ(larkspur::editor::find_markdown_arg(std::vector<std::string>{"prog", "first.md"}, ""), std::nullopt);
    EXPECT_EQ(larkspur::editor::absolute_against("a.md", "relative/folder"), std::nullopt);
    // "/" + "/" + "./a.md" is "//./a.md"; its empty and "." components drop out, leaving "/a.md".
    EXPECT_EQ(larkspur::editor::absolute_against("./a.md", "/"), "/a.md");
}

TEST_F(MarkdownArgTest, BytesThatAreNotUtf8AreReplaced) {
    // The file is created and tested under its raw bytes, so stat finds it; only the returned text
    // has 0xE9 replaced by U+FFFD, the bytes EF BF BD.
    const std::string odd = "caf\xe9.md";
    touch(odd.c_str());
    EXPECT_EQ(larkspur::editor::find_markdown_arg(std::vector<std::string>{"prog", odd}, m_folder.path().string()),
              m_folder.path().string() + "/caf\xEF\xBF\xBD.md");
}

} // namespace
