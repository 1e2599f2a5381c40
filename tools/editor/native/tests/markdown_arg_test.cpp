#include "editor.hpp"
#include "temporary_folder.hpp"
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Runs the test inside a folder, so relative arguments are tested against it.
class MarkdownArgTest : public testing::Test {
  protected:
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_folder.path());
        touch("notes.txt");
        touch("README.MD");
        touch("other.markdown");
        touch(".md");
        touch("first.md");
        touch("second.md");
        std::filesystem::create_directory("folder.md");
        std::filesystem::create_directory("sub");
        std::filesystem::create_symlink("first.md", "link.md");
        std::filesystem::create_symlink("missing.md", "dangling.md");
    }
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

TEST_F(MarkdownArgTest, PicksTheFirstExistingMarkdownFileAsGiven) {
    const std::vector<Case> cases = {
        {"capital extension after a text file, kept relative", {"prog", "notes.txt", "README.MD"}, "README.MD"},
        {"folder named x.md, then a .markdown file", {"prog", "folder.md", "other.markdown"}, "other.markdown"},
        {"first of two", {"prog", "first.md", "second.md"}, "first.md"},
        {"a file named .md has no extension", {"prog", ".md"}, std::nullopt},
        {"a '..' component has no extension", {"prog", "sub/.."}, std::nullopt},
        {"'..' inside a path is kept as given", {"prog", "sub/../first.md"}, "sub/../first.md"},
        {"a link to a file is followed", {"prog", "link.md"}, "link.md"},
        {"a dangling link does not qualify", {"prog", "dangling.md", "second.md"}, "second.md"},
        {"a path whose state cannot be read (a file used as a folder)", {"prog", "first.md/x.md"}, std::nullopt},
        {"a path whose state cannot be read (name too long)", {"prog", std::string(300, 'a') + ".md"}, std::nullopt},
        {"a missing file", {"prog", "absent.md"}, std::nullopt},
        {"the program path is skipped", {"first.md"}, std::nullopt},
        {"the program path is skipped, the next argument counts", {"first.md", "second.md"}, "second.md"},
        {"no arguments at all", {}, std::nullopt},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(larkspur::editor::find_markdown_arg(row.args), row.expected) << row.what;
    }
}

TEST_F(MarkdownArgTest, AbsolutePathsAndBytesThatAreNotUtf8) {
    const std::string absolute = (m_folder.path() / "first.md").string();
    EXPECT_EQ(larkspur::editor::find_markdown_arg(std::vector<std::string>{"prog", absolute}), absolute);
    const std::string odd = "caf\xe9.md";
    touch(odd.c_str());
    EXPECT_EQ(larkspur::editor::find_markdown_arg(std::vector<std::string>{"prog", odd}), "caf\xEF\xBF\xBD.md");
}

} // namespace
