#include "editor.hpp"
#include "temporary_folder.hpp"
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

using larkspur::editor::read_draft_file;
using larkspur::editor::remove_draft_file;
using larkspur::editor::write_draft_file;

mode_t mode_of(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    return status.st_mode & 0777;
}

TEST(DraftFiles, ADraftIsWrittenPrivatelyReadBackReplacedAndRemoved) {
    TemporaryFolder root;
    const auto folder = root.path() / "data" / "drafts";
    const std::string large(6 << 20, 'x');
    ASSERT_TRUE(write_draft_file(folder, "m1abc2", "第一版"));
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "m1abc2.md"), 0600u);
    ASSERT_TRUE(write_draft_file(folder, "m1abc2", large));
    EXPECT_EQ(read_draft_file(folder, "m1abc2").value(), large);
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
    for (const std::string& id : std::vector<std::string>{"", "../victim", "a/b", ".", "..", "a.b", std::string(65, 'a')}) {
        EXPECT_FALSE(write_draft_file(folder, id, "x")) << id;
        EXPECT_FALSE(read_draft_file(folder, id)) << id;
        EXPECT_FALSE(remove_draft_file(folder, id)) << id;
    }
    EXPECT_TRUE(std::filesystem::exists(root.path() / "victim.md"));
}

TEST(DraftFiles, AFolderThatCannotBeMadeIsReportedWithTheSystemsText) {
    TemporaryFolder root;
    std::ofstream(root.path() / "file") << "not a folder";
    auto written = write_draft_file(root.path() / "file" / "drafts", "id1", "x");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("os error"), std::string::npos) << written.error();
}

} // namespace
