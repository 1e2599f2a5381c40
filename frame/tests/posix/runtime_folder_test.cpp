/*
 * Checks frame::posix::private_runtime_folder. With an absolute session folder it returns a
 * subfolder named after the program; otherwise it returns the given prefix with "-" and the real
 * user id appended. Each test runs in a fresh TemporaryFolder and checks the returned path, the
 * 0700 mode, and the error text when an entry is too open, a link, a file or owned by another
 * user.
 */
#include "runtime_folder.hpp"
#include "temporary_folder.hpp"

#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Masks to the permission, setuid, setgid and sticky bits. lstat reports a link's own mode, not
// its target's. If lstat fails, the zeroed status gives 0.
mode_t mode_of(const fs::path& path) {
    struct stat status {};
    ::lstat(path.c_str(), &status);
    return status.st_mode & 07777;
}

TEST(PrivateRuntimeFolder, IsCreatedUnderTheSessionFolder) {
    TemporaryFolder session;
    const auto folder = frame::posix::private_runtime_folder(session.path().c_str(), "larkspur", "/nonexistent/unused");
    ASSERT_TRUE(folder.has_value()) << folder.error();
    EXPECT_EQ(*folder, (session.path() / "larkspur").string());
    EXPECT_EQ(mode_of(*folder), 0700u);
    // A second call on the folder it already made must succeed, so an existing private folder is
    // reused rather than refused. The fallback argument is omitted here.
    EXPECT_TRUE(frame::posix::private_runtime_folder(session.path().c_str(), "larkspur").has_value()) << "second use";
}

TEST(PrivateRuntimeFolder, FallsBackToAPerUserFolderWithoutASessionFolder) {
    TemporaryFolder base;
    const std::string prefix = (base.path() / "larkspur").string();
    const std::string expected = prefix + "-" + std::to_string(::getuid());
    // A null, empty or relative session folder all take the fallback. For uid 1000 that is
    // <base>/larkspur-1000 each time.
    for (const char* session : {static_cast<const char*>(nullptr), "", "relative/run"}) {
        const auto folder = frame::posix::private_runtime_folder(session, "larkspur", prefix);
        ASSERT_TRUE(folder.has_value()) << folder.error();
        EXPECT_EQ(*folder, expected);
        EXPECT_EQ(mode_of(expected), 0700u);
    }
}

TEST(PrivateRuntimeFolder, RefusesAFolderOthersCanReach) {
    TemporaryFolder base;
    const std::string prefix = (base.path() / "larkspur").string();
    const fs::path expected = prefix + "-" + std::to_string(::getuid());

    // Mode 0755 lets other users enter and list the folder, so it is refused and the error names
    // the mode.
    fs::create_directory(expected);
    ::chmod(expected.c_str(), 0755);
    auto folder = frame::posix::private_runtime_folder(nullptr, "larkspur", prefix);
    ASSERT_FALSE(folder.has_value());
    EXPECT_NE(folder.error().find("mode 0755"), std::string::npos) << folder.error();

    fs::remove(expected);
    fs::create_directory(base.path() / "elsewhere");
    ::chmod((base.path() / "elsewhere").c_str(), 0700);
    // The link points at a folder that is itself 0700, so only the link check can refuse it.
    fs::create_directory_symlink(base.path() / "elsewhere", expected);
    folder = frame::posix::private_runtime_folder(nullptr, "larkspur", prefix);
    ASSERT_FALSE(folder.has_value()) << "a link is refused";
    EXPECT_EQ(folder.error(), "refusing to use " + expected.string() + ": it is a symbolic link, not a folder");

    fs::remove(expected);
    { std::ofstream(expected.string()) << "x"; }
    EXPECT_FALSE(frame::posix::private_runtime_folder(nullptr, "larkspur", prefix).has_value()) << "a file is refused";

    // Only root can hand the folder to another uid, so the owner check runs only then.
    if (::getuid() == 0) {
        fs::remove(expected);
        fs::create_directory(expected);
        ::chmod(expected.c_str(), 0700);
        ASSERT_EQ(::chown(expected.c_str(), 65534, 65534), 0);
        folder = frame::posix::private_runtime_folder(nullptr, "larkspur", prefix);
        ASSERT_FALSE(folder.has_value());
        EXPECT_NE(folder.error().find("belongs to user 65534"), std::string::npos) << folder.error();
    }
}

TEST(PrivateRuntimeFolder, ReportsAMissingSessionFolder) {
    const auto folder = frame::posix::private_runtime_folder("/nonexistent/run/user", "larkspur", "/unused");
    ASSERT_FALSE(folder.has_value());
    EXPECT_NE(folder.error().find("No such file or directory (os error 2)"), std::string::npos)
        << folder.error();
}

} // namespace
