/*
 * Tests the draft-file commands on a drafts folder below a temporary root: private modes,
 * replacing and removing, ids that could reach outside the folder, links, oversized files and
 * pipes at a draft's name, a drafts folder that is a link, and a folder that cannot be made.
 * read_draft_file answers either a failure with an error text or a success holding the draft, or
 * nullopt when no draft exists.
 */
#include "editor.hpp"
#include "temporary_folder.hpp"
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/stat.h>

namespace {

using larkspur::editor::read_draft_file;
using larkspur::editor::remove_draft_file;
using larkspur::editor::write_draft_file;

// A failed stat leaves status zeroed, so a missing path reads as mode 0; the mask drops the file
// type and the special bits.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(DraftFiles, ADraftIsWrittenPrivatelyReadBackReplacedAndRemoved) {
    TemporaryFolder root;
    const auto folder = root.path() / "data" / "drafts";
    // 6 << 20 is 6 MiB; its write must succeed, so max_draft_bytes is at least that large.
    const std::string large(6 << 20, 'x');
    ASSERT_TRUE(write_draft_file(folder, "m1abc2", "第一版"));
    // The write creates the missing data/drafts folders itself; the drafts folder must be 0700 and
    // the file 0600.
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "m1abc2.md"), 0600u);
    // Writing the same id again replaces the draft whole.
    ASSERT_TRUE(write_draft_file(folder, "m1abc2", large));
    EXPECT_EQ(read_draft_file(folder, "m1abc2").value(), large);
    // An id with no draft is a success holding nullopt, not a failure.
    EXPECT_EQ(read_draft_file(folder, "other").value(), std::nullopt);

    ASSERT_TRUE(remove_draft_file(folder, "m1abc2"));
    EXPECT_EQ(read_draft_file(folder, "m1abc2").value(), std::nullopt);
    EXPECT_TRUE(remove_draft_file(folder, "m1abc2")) << "removing a draft that is gone is no failure";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 0) << "nothing is left beside";
}

TEST(DraftFiles, AnIdThatCouldLeaveTheFolderIsRefused) {
    TemporaryFolder root;
    const auto folder = root.path() / "drafts";
    std::ofstream(root.path() / "victim.md") << "keep";
    // Each id is refused by all three commands: the empty id, one with a slash, a dot name, any
    // dot at all, and 65 characters.
    for (const std::string& id : std::vector<std::string>{"", "../victim", "a/b", ".", "..", "a.b", std::string(65, 'a')}) {
        EXPECT_FALSE(write_draft_file(folder, id, "x")) << id;
        EXPECT_FALSE(read_draft_file(folder, id)) << id;
        EXPECT_FALSE(remove_draft_file(folder, id)) << id;
    }
    EXPECT_TRUE(std::filesystem::exists(root.path() / "victim.md"));
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Whatever stands at a draft's name is never followed, read or written through: a write replaces it, a read
// refuses it with a text that names the file.
TEST(DraftFiles, ADraftNameHoldingALinkOrAnOversizedFileIsNeverFollowedOrReadWhole) {
    TemporaryFolder root;
    const auto folder = root.path() / "drafts";
    const auto canary = root.path() / "canary.txt";
    std::filesystem::create_directories(folder);
    std::ofstream(canary) << "the user's own";
    std::filesystem::create_symlink(canary, folder / "linked.md");
    std::filesystem::create_symlink(root.path() / "missing.txt", folder / "dangling.md");
    {
        std::ofstream huge(folder / "huge.md");
    }
    // resize_file makes a sparse file one byte over the limit without writing its bytes.
    std::filesystem::resize_file(folder / "huge.md", larkspur::editor::max_draft_bytes + 1); // sparse
    ::mkfifo((folder / "pipe.md").c_str(), 0600);

    for (const char* id : {"linked", "dangling", "huge", "pipe"}) {
        auto read = read_draft_file(folder, id);
        ASSERT_FALSE(read) << id;
        EXPECT_NE(read.error().find((folder / (std::string(id) + ".md")).string()), std::string::npos) << read.error();
    }

    // A write replaces a link at the draft's name with a plain file instead of writing through it,
    // so the canary keeps its text and the dangling target is never created.
    for (const char* id : {"linked", "dangling"}) {
        ASSERT_TRUE(write_draft_file(folder, id, "draft text")) << id;
        EXPECT_FALSE(std::filesystem::is_symlink(folder / (std::string(id) + ".md"))) << id;
        EXPECT_EQ(read_draft_file(folder, id).value(), "draft text") << id;
    }
    EXPECT_EQ(read_file(canary), "the user's own");
    EXPECT_FALSE(std::filesystem::exists(root.path() / "missing.txt"));
    EXPECT_FALSE(write_draft_file(folder, "big", std::string(larkspur::editor::max_draft_bytes + 1, 'x')));
}

TEST(DraftFiles, ADraftsFolderThatIsALinkIsRefused) {
    TemporaryFolder root;
    std::filesystem::create_directories(root.path() / "elsewhere");
    std::filesystem::create_directory_symlink(root.path() / "elsewhere", root.path() / "drafts");
    auto written = write_draft_file(root.path() / "drafts", "id1", "x");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("is a link"), std::string::npos) << written.error();
    // The refusal comes before anything is written in the folder the link points to.
    EXPECT_TRUE(std::filesystem::is_empty(root.path() / "elsewhere"));
}

TEST(DraftFiles, AFolderThatCannotBeMadeIsReportedWithTheSystemsText) {
    TemporaryFolder root;
    std::ofstream(root.path() / "file") << "not a folder";
    auto written = write_draft_file(root.path() / "file" / "drafts", "id1", "x");
    ASSERT_FALSE(written);
    // A regular file stands where a folder is needed, so making the drafts folder fails with the
    // system's text.
    EXPECT_NE(written.error().find("os error"), std::string::npos) << written.error();
}

} // namespace
