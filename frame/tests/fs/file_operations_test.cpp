// The file-system facility's operations on real folders: what they do, and the system's error text when the disk
// says no.
#include "../posix/small_filesystem.hpp"
#include "../posix/temporary_folder.hpp"
#include "fs/file_operations.hpp"
#include <frame/json.hpp>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>

namespace {

namespace ops = frame::fs_ops;
using std::filesystem::path;

// Reads the whole file in binary, so zeros and "\r\n" come back as they are.
std::string read_file(const path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const path& file, const std::string& text) {
    // The stream is a temporary, so the file is closed and flushed before the next statement.
    std::ofstream(file, std::ios::binary) << text;
}

// The link inside the tree points at a folder outside it; a remove that followed links would
// delete keep.txt.
TEST(FileOperations, ARecursiveRemoveTakesALinkAwayButNothingItPointsAt) {
    TemporaryFolder outside;
    write_file(outside.path() / "keep.txt", "kept");
    TemporaryFolder folder;
    const auto tree = folder.path() / "tree";
    std::filesystem::create_directories(tree / "inner");
    write_file(tree / "inner" / "a.md", "a");
    std::filesystem::create_directory_symlink(outside.path(), tree / "inner" / "link");

    ASSERT_TRUE(ops::remove(tree, true));

    EXPECT_FALSE(std::filesystem::exists(tree));
    EXPECT_EQ(read_file(outside.path() / "keep.txt"), "kept");
}

TEST(FileOperations, AFolderListsItsEntriesAndMarksLinksWithWhatTheyPointAt) {
    TemporaryFolder folder;
    write_file(folder.path() / "file.md", "x");
    std::filesystem::create_directory(folder.path() / "sub");
    std::filesystem::create_directory_symlink(folder.path() / "sub", folder.path() / "link");
    std::filesystem::create_symlink(folder.path() / "missing", folder.path() / "dangling");

    auto listed = ops::read_folder(folder.path());
    ASSERT_TRUE(listed) << listed.error();
    std::map<std::string, std::tuple<bool, bool, bool>> found; // name -> {isDirectory, isFile, isSymlink}
    for (const auto& entry : *listed)
        found[entry["name"]] = {entry["isDirectory"], entry["isFile"], entry["isSymlink"]};
    // The map sorts by name, so listing order does not matter. A link to a folder reports
    // isDirectory and isSymlink; a dangling link reports only isSymlink.
    EXPECT_EQ(found, (std::map<std::string, std::tuple<bool, bool, bool>>{
                         {"dangling", {false, false, true}},
                         {"file.md", {false, true, false}},
                         {"link", {true, false, true}},
                         {"sub", {true, false, false}},
                     }));
}

TEST(FileOperations, StatusFollowsALinkOnlyWhenAsked) {
    TemporaryFolder folder;
    write_file(folder.path() / "file.md", "12345");
    std::filesystem::create_symlink(folder.path() / "file.md", folder.path() / "link");

    // The second argument chooses whether to follow the link: the followed status is the target's,
    // with its 5 bytes.
    auto followed = ops::status(folder.path() / "link", true);
    auto own = ops::status(folder.path() / "link", false);
    ASSERT_TRUE(followed && own);
    EXPECT_EQ((*followed)["isFile"], true);
    EXPECT_EQ((*followed)["size"], 5);
    EXPECT_EQ((*own)["isSymlink"], true);
}

// Each refusal comes as the system's text with its code, as the page shows it.
TEST(FileOperations, RefusalsCarryTheSystemsText) {
    TemporaryFolder folder;
    const auto& root = folder.path();
    write_file(root / "file.md", "x");
    std::filesystem::create_directory(root / "full");
    write_file(root / "full" / "a", "a");

    struct Case {
        const char* what;
        frame::Result<void> outcome;
        const char* error;
    };
    // The result holds a file, not void, so the case below turns it into a Result<void> to share
    // one type with the others.
    auto created_new = ops::open_file(root / "file.md", {.write = true, .create_new = true});
    // Every operation runs here when the array is built, in order, before the loop checks the
    // outcomes. "full" has an entry, so both making it and removing it non-recursively fail.
    Case cases[] = {
        {"a folder inside a missing one", ops::make_folder(root / "no" / "such", false),
         "No such file or directory (os error 2)"},
        {"a folder that exists", ops::make_folder(root / "full", false), "File exists (os error 17)"},
        {"a folder with entries, not recursively", ops::remove(root / "full", false),
         "Directory not empty (os error 39)"},
        {"a missing file", ops::remove(root / "gone.md", false), "No such file or directory (os error 2)"},
        {"a new file where one exists",
         created_new ? frame::Result<void>() : frame::Result<void>(std::unexpected(created_new.error())),
         "File exists (os error 17)"},
        {"a copy from a missing file", ops::copy_file(root / "gone.md", root / "copy.md"),
         "No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.outcome) << c.what;
        EXPECT_EQ(c.outcome.error(), c.error) << c.what;
    }
    // The failed copy must leave no destination behind.
    EXPECT_FALSE(std::filesystem::exists(root / "copy.md"));
    // The recursive form creates the missing "deep" as well.
    EXPECT_TRUE(ops::make_folder(root / "deep" / "er", true));
    EXPECT_TRUE(std::filesystem::is_directory(root / "deep" / "er"));
}

TEST(FileOperations, ACopyKeepsTheBytesAndThePermissions) {
    TemporaryFolder folder;
    // The explicit length keeps the embedded zero and the bytes after it, and the split literal
    // keeps "text" out of the hex escape.
    std::string bytes("\xEF\xBB\xBF" "text\0with nul\r\n", 19);
    write_file(folder.path() / "from.md", bytes);
    ::chmod((folder.path() / "from.md").c_str(), 0640);

    ASSERT_TRUE(ops::copy_file(folder.path() / "from.md", folder.path() / "to.md"));

    EXPECT_EQ(read_file(folder.path() / "to.md"), bytes);
    struct stat status {};
    ::stat((folder.path() / "to.md").c_str(), &status);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST(FileOperations, ALineReaderHandsOutLinesWithoutTheirEndsAndTheLastOneWithoutANewline) {
    TemporaryFolder folder;
    // The long line crosses the reader's chunks, its "\r\n" split between two of them.
    const std::string long_line(65'535, 'y');
    write_file(folder.path() / "lines.txt", "a\r\nb\n\n" + long_line + "\r\nlast");
    auto file = ops::open_file(folder.path() / "lines.txt", {});
    ASSERT_TRUE(file);
    ops::OpenFiles open;
    // add takes the opened file and returns the id that next_line and close use.
    auto id = open.add(std::move(*file));

    std::vector<std::string> lines;
    for (;;) {
        auto line = open.next_line(id);
        ASSERT_TRUE(line) << line.error();
        // An empty optional marks the end of the file; an empty line comes back as a present empty
        // string.
        if (!*line)
            break;
        lines.push_back(**line);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", long_line, "last"}));
    open.close(id);
    // After close the id names no file, so reading by it is an error.
    EXPECT_FALSE(open.next_line(id));
}

TEST(FileOperations, AFullDiskIsAnErrorAndACopyOntoItLeavesTheOldFileWhole) {
    // A filesystem too small for the 512 KiB written below.
    SmallFilesystem disk(128 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small filesystem needs root";
    TemporaryFolder elsewhere;
    write_file(elsewhere.path() / "big.md", std::string(512 * 1024, 'b'));
    write_file(disk.path() / "notes.md", "the old content");

    auto copied = ops::copy_file(elsewhere.path() / "big.md", disk.path() / "notes.md");
    ASSERT_FALSE(copied);
    EXPECT_EQ(copied.error(), "No space left on device (os error 28)");
    // The failed copy must not have truncated or partly overwritten the existing file.
    EXPECT_EQ(read_file(disk.path() / "notes.md"), "the old content");

    auto file = ops::open_file(disk.path() / "stream.bin", {.read = false, .write = true, .create = true});
    ASSERT_TRUE(file);
    // write_all must report the full disk instead of stopping short without an error.
    auto written = ops::write_all(file->get(), std::string(512 * 1024, 's'));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No space left on device (os error 28)");
}

} // namespace

namespace {

// What one name holds: the bytes of a regular file (empty otherwise) and its hard-link count.
// Comparing whole Entry values shows that nothing there changed.
struct Entry {
    std::string bytes;
    nlink_t links = 0;
    bool operator==(const Entry&) const = default;
};

Entry entry_at(const path& file) {
    struct stat status {};
    // lstat describes a link itself, not its target; a missing name gives the default Entry of no
    // bytes and zero links.
    if (::lstat(file.c_str(), &status) != 0)
        return {};
    return {S_ISREG(status.st_mode) ? read_file(file) : "", status.st_nlink};
}

} // namespace

// A rename never replaces what is at the new name: a file, a folder or a link there stays, and so does the
// renamed file under its old name.
TEST(FileOperations, ARenameOntoAnExistingNameReplacesNothing) {
    TemporaryFolder folder;
    const auto& root = folder.path();
    write_file(root / "yaml.md", "yaml text");
    write_file(root / "alpha2.md", "alpha2 text");
    std::filesystem::create_directory(root / "folder.md");
    // A relative link, read from the folder it sits in.
    std::filesystem::create_symlink("alpha2.md", root / "link.md");
    for (const char* taken : {"alpha2.md", "folder.md", "link.md"}) {
        SCOPED_TRACE(taken);
        const Entry before = entry_at(root / taken);
        auto renamed = ops::rename(root / "yaml.md", root / taken);
        ASSERT_FALSE(renamed);
        EXPECT_EQ(renamed.error(), "File exists (os error 17)");
        EXPECT_EQ(entry_at(root / taken), before);
        // A link count of 1 shows yaml.md gained no second name during the refused rename.
        EXPECT_EQ(entry_at(root / "yaml.md"), (Entry{"yaml text", 1}));
    }
    // To a free name the rename succeeds and the old name disappears.
    ASSERT_TRUE(ops::rename(root / "yaml.md", root / "alpha3.md"));
    EXPECT_EQ(entry_at(root / "alpha3.md"), (Entry{"yaml text", 1}));
    EXPECT_FALSE(std::filesystem::exists(root / "yaml.md"));
}

// The facility's reads and opens take only regular files: a named pipe is refused without waiting for a writer,
// a device without reading it, a folder with the system's text.
TEST(FileOperations, ReadsAndOpensRefuseNamedPipesDevicesAndFolders) {
    TemporaryFolder folder;
    const auto& root = folder.path();
    ASSERT_EQ(::mkfifo((root / "pipe.md").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", root / "zero.md");
    std::filesystem::create_directory(root / "x.md");
    struct Case {
        const char* name;
        std::string error;
    };
    // For a pipe or device the refusal is the facility's own text naming the path; for a folder it
    // is the system's text.
    for (const Case& c : {Case{"pipe.md", "not a regular file: " + (root / "pipe.md").string() + " is a named pipe"},
                          Case{"zero.md", "not a regular file: " + (root / "zero.md").string() + " is a device"},
                          Case{"x.md", "Is a directory (os error 21)"}}) {
        SCOPED_TRACE(c.name);
        auto read = ops::read_whole(root / c.name);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
        auto opened = ops::open_file(root / c.name, {});
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), c.error);
        auto copied = ops::copy_file(root / c.name, root / "copy.md");
        ASSERT_FALSE(copied);
        EXPECT_EQ(copied.error(), c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(root / "copy.md"));
    // The pipe is still there and still a fifo after all three refusals.
    EXPECT_TRUE(std::filesystem::is_fifo(root / "pipe.md"));
}
