/*
 * Tests write_file_atomically on a real folder. It covers creating and replacing a file, keeping
 * its permissions, writing through a symbolic link, and failing part-way or on a full disk. After
 * a failure, the old content must be whole and no temporary file may remain. The helpers read
 * files back and count folder entries.
 */
#include "small_filesystem.hpp"
#include "temporary_folder.hpp"
#include <csignal>
#include <frame/atomic_write.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

mode_t permissions(const std::filesystem::path& path) {
    struct stat status {};
    ::stat(path.c_str(), &status);
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
    // type bits, so a regular 0600 file compares equal to 0600u.
    return status.st_mode & 07777;
}

std::size_t entries(const std::filesystem::path& folder) {
    // directory_iterator skips . and .., so an empty folder counts 0 and a folder holding only the
    // written file counts 1.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
}

} // namespace

TEST(AtomicWrite, CreatesOrReplacesTheFileAndKeepsItsPermissions) {
    TemporaryFolder folder;
    const auto file = folder.path() / "notes.md";
    ASSERT_TRUE(frame::write_file_atomically(file, "first", 0600));
    EXPECT_EQ(read_file(file), "first");
    EXPECT_EQ(permissions(file), 0600u);

    ::chmod(file.c_str(), 0640);
    // Without a mode argument, the replacement keeps the 0640 set by chmod rather than the 0600
    // given at creation.
    ASSERT_TRUE(frame::write_file_atomically(file, ""));
    EXPECT_EQ(read_file(file), "");
    EXPECT_EQ(permissions(file), 0640u);
    EXPECT_EQ(entries(folder.path()), 1u) << "no temporary file is left beside it";
}

TEST(AtomicWrite, WritesThroughASymbolicLinkToItsTarget) {
    TemporaryFolder folder;
    std::filesystem::create_directory(folder.path() / "real");
    write_file(folder.path() / "real" / "notes.md", "old");
    // The link target is relative, resolved from the link's own folder. The write must change the
    // target and leave the link in place.
    std::filesystem::create_symlink("real/notes.md", folder.path() / "link.md");

    ASSERT_TRUE(frame::write_file_atomically(folder.path() / "link.md", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "link.md"));
    EXPECT_EQ(read_file(folder.path() / "real" / "notes.md"), "new");
}

TEST(AtomicWrite, AMissingFolderIsAnErrorAndNothingIsCreated) {
    TemporaryFolder folder;
    auto written = frame::write_file_atomically(folder.path() / "missing" / "notes.md", "text");
    ASSERT_FALSE(written);
    // Errors read as the system message followed by "(os error N)".
    EXPECT_EQ(written.error(), "No such file or directory (os error 2)");
    EXPECT_EQ(entries(folder.path()), 0u);
}

TEST(AtomicWrite, AFailedWriteLeavesTheOldFileWhole) {
    TemporaryFolder folder;
    const auto file = folder.path() / "notes.md";
    write_file(file, "the old content");

    // A file size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    rlimit small = old_limit;
    // A 4096-byte limit against a 100,000-byte write makes the write fail part-way. SIGXFSZ is
    // ignored first so that crossing the limit returns an error instead of ending the process. The
    // old limit is restored right after the call.
    small.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &small);
    auto written = frame::write_file_atomically(file, std::string(100'000, 'x'));
    ::setrlimit(RLIMIT_FSIZE, &old_limit);

    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("(os error 27)"), std::string::npos) << written.error();
    EXPECT_EQ(read_file(file), "the old content");
    // Still one entry, so the temporary file that took the partial write was removed.
    EXPECT_EQ(entries(folder.path()), 1u);
}

TEST(AtomicWrite, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile) {
    // A 256 KiB file system cannot hold a 1 MiB write, so this failure is a real out-of-space
    // error.
    SmallFilesystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small filesystem needs root";
    const auto file = disk.path() / "notes.md";
    write_file(file, "the old content");

    auto written = frame::write_file_atomically(file, std::string(1024 * 1024, 'x'));

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "No space left on device (os error 28)");
    EXPECT_EQ(read_file(file), "the old content");
    EXPECT_EQ(entries(disk.path()), 1u);
}
