/*
 * Tests path_exists, read_text_file and write_text_file in a temporary folder. It covers the
 * existence of files, folders and the empty path, reading empty, BOM-led and non-UTF-8 files,
 * writing empty text and writing through a link, writing into a missing folder, and a write cut
 * short by RLIMIT_FSIZE. System failures come back as text such as "No such file or directory (os
 * error 2)".
 */
#include "editor.hpp"
#include "temporary_folder.hpp"
#include <csignal>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

namespace {

using larkspur::editor::path_exists;
using larkspur::editor::read_text_file;
using larkspur::editor::write_text_file;

// Plain stream helpers, so setup and checks do not go through the commands under test; a missing
// file reads as "".
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FileCommands, PathExistsForFilesAndFoldersNeverForTheEmptyPath) {
    TemporaryFolder folder;
    write_file(folder.path() / "a.md", "x");
    EXPECT_TRUE(path_exists((folder.path() / "a.md").string()));
    EXPECT_TRUE(path_exists(folder.path().string()));
    EXPECT_FALSE(path_exists((folder.path() / "b.md").string()));
    EXPECT_FALSE(path_exists(""));
}

TEST(FileCommands, ReadsEmptyBomAndRefusesTextThatIsNotUtf8) {
    TemporaryFolder folder;
    write_file(folder.path() / "empty.md", "");
    // A leading byte-order mark is returned as it is, not stripped.
    write_file(folder.path() / "bom.md", "\xEF\xBB\xBF# title\n");
    // The length is given because the embedded NUL bytes would otherwise end the C string early.
    write_file(folder.path() / "utf16.md", std::string("\xFF\xFE#\0 \0", 6));
    // 0xE9 on its own is not valid UTF-8, so this Latin-1 text is refused.
    write_file(folder.path() / "latin1.md", "caf\xe9");

    EXPECT_EQ(read_text_file((folder.path() / "empty.md").string()), "");
    EXPECT_EQ(read_text_file((folder.path() / "bom.md").string()), "\xEF\xBB\xBF# title\n");
    for (const char* name : {"utf16.md", "latin1.md"}) {
        auto refused = read_text_file((folder.path() / name).string());
        ASSERT_FALSE(refused) << name;
        EXPECT_EQ(refused.error(), "stream did not contain valid UTF-8");
    }
    auto missing = read_text_file((folder.path() / "absent.md").string());
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error(), "No such file or directory (os error 2)");
}

TEST(FileCommands, WritesEmptyTextOverAFileAndThroughALink) {
    TemporaryFolder folder;
    const auto file = folder.path() / "notes.md";
    write_file(file, "old content");
    // Empty text empties the file rather than being skipped.
    ASSERT_TRUE(write_text_file(file.string(), ""));
    EXPECT_EQ(read_file(file), "");

    // The link's target is relative and resolves in the link's own folder; after the write link.md
    // is still a link and notes.md holds the text.
    std::filesystem::create_symlink("notes.md", folder.path() / "link.md");
    ASSERT_TRUE(write_text_file((folder.path() / "link.md").string(), "# through the link"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.md"));
    EXPECT_EQ(read_file(file), "# through the link");
}

TEST(FileCommands, WriteIntoAMissingFolderFailsAndCreatesNothing) {
    TemporaryFolder folder;
    auto refused = write_text_file((folder.path() / "missing" / "notes.md").string(), "text");
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "No such file or directory (os error 2)");
    // Not even the missing folder is created.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

// A save that the disk refuses part-way (the file-size limit stands in for a full disk) keeps the document.
TEST(FileCommands, AFailedWriteLeavesTheOldContentWhole) {
    TemporaryFolder folder;
    const auto file = folder.path() / "notes.md";
    const std::string old_content(4096, 'o');
    write_file(file, old_content);

    // Ignoring SIGXFSZ makes an over-limit write fail with an error instead of ending the test
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // Only the soft limit is lowered, so the saved limits can be put back afterwards.
    small.rlim_cur = 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // The limit stays lowered only for this call; it is restored before any assertion can end the
    // test early.
    auto refused = write_text_file(file.string(), std::string(100'000, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);

    ASSERT_FALSE(refused);
    EXPECT_EQ(read_file(file), old_content);
    // The folder holds only notes.md: no temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

} // namespace
