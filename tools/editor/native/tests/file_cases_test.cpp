// The editor's file commands on what a user's disk holds besides a plain file of their own: files and folders
// they may not write, hard and symbolic links, named pipes, devices, folders named like documents, a full disk
// and a file-size limit; saving under a new name that another file holds. Each case checks the answer, the bytes on disk, owner, group and mode, and the links.
// The commands run as an ordinary user (as_user.hpp): root would pass every access check.
#include "as_user.hpp"
#include "editor.hpp"
#include "small_filesystem.hpp"
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

using larkspur::editor::create_text_file;
using larkspur::editor::read_text_file;
using larkspur::editor::write_text_file;
namespace fs = std::filesystem;

struct OnDisk {
    std::string bytes;
    uid_t uid = 0;
    gid_t gid = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    bool operator==(const OnDisk&) const = default;
};

std::ostream& operator<<(std::ostream& out, const OnDisk& disk) {
    return out << "{" << disk.bytes.size() << " bytes \"" << disk.bytes.substr(0, 20) << "\", uid " << disk.uid
               << ", gid " << disk.gid << ", mode " << std::oct << disk.mode << std::dec << ", links " << disk.links
               << "}";
}

// What is at path now, links followed; a file's bytes (nothing is read from anything else).
OnDisk on_disk(const fs::path& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return {};
    OnDisk disk{"", status.st_uid, status.st_gid, status.st_mode & 07777, status.st_nlink};
    if (S_ISREG(status.st_mode)) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        disk.bytes = content.str();
    }
    return disk;
}

void write_file(const fs::path& path, const std::string& bytes, mode_t mode) {
    std::ofstream(path, std::ios::binary) << bytes;
    give_to_user(path);
    ::chmod(path.c_str(), mode);
}

// A folder of the user's own that the user's child may reach.
struct UserFolder {
    TemporaryFolder temporary;
    UserFolder() {
        give_to_user(temporary.path());
        ::chmod(temporary.path().c_str(), 0755);
    }
    ~UserFolder() { ::chmod(temporary.path().c_str(), 0755); }
    const fs::path& path() const { return temporary.path(); }
};

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
}

const std::string old_text = "# the old text\n";
const std::string new_text = "# the new text, longer than the old one\n";

ChildAnswer save_as_user(const fs::path& path, const std::string& content, rlim_t size_limit = RLIM_INFINITY) {
    return run_as_user([&]() -> frame::Result<void> {
        if (size_limit != RLIM_INFINITY) {
            rlimit limit{size_limit, size_limit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        return write_text_file(path.string(), content);
    });
}

ChildAnswer read_as_user(const fs::path& path) {
    return run_as_user([&]() -> frame::Result<void> {
        auto read = read_text_file(path.string());
        if (!read)
            return frame::fail(read.error());
        return {};
    });
}

struct SaveCase {
    const char* name;
    // Makes the case in folder; answers the path that is saved and the path whose state is checked.
    std::function<std::pair<fs::path, fs::path>(const fs::path& folder)> prepare;
    rlim_t size_limit;
    bool saved; // else refused with error
    std::string error;
    mode_t mode;
    nlink_t links;
};

TEST(FileCases, SavingKeepsOwnerGroupModeAndLinksAndRefusesWhatTheUserMayNotWrite) {
    const std::vector<SaveCase> cases = {
        {"a plain file of the user's",
         [](const fs::path& folder) {
             write_file(folder / "plain.md", old_text, 0640);
             return std::pair{folder / "plain.md", folder / "plain.md"};
         },
         RLIM_INFINITY, true, "", 0640, 1},
        {"a read-only file",
         [](const fs::path& folder) {
             write_file(folder / "readonly.md", old_text, 0444);
             return std::pair{folder / "readonly.md", folder / "readonly.md"};
         },
         RLIM_INFINITY, false, "Permission denied (os error 13)", 0444, 1},
        {"a writable file in a read-only folder",
         [](const fs::path& folder) {
             fs::create_directory(folder / "closed");
             give_to_user(folder / "closed");
             write_file(folder / "closed" / "notes.md", old_text, 0600);
             ::chmod((folder / "closed").c_str(), 0555);
             return std::pair{folder / "closed" / "notes.md", folder / "closed" / "notes.md"};
         },
         RLIM_INFINITY, true, "", 0600, 1},
        {"a file with a second hard link",
         [](const fs::path& folder) {
             write_file(folder / "linked.md", old_text, 0644);
             fs::create_hard_link(folder / "linked.md", folder / "other-name.md");
             return std::pair{folder / "linked.md", folder / "other-name.md"};
         },
         RLIM_INFINITY, true, "", 0644, 2},
        {"the target of a symbolic link",
         [](const fs::path& folder) {
             fs::create_directory(folder / "real");
             give_to_user(folder / "real");
             write_file(folder / "real" / "target.md", old_text, 0604);
             fs::create_symlink("real/target.md", folder / "link.md");
             give_to_user(folder / "link.md");
             return std::pair{folder / "link.md", folder / "real" / "target.md"};
         },
         RLIM_INFINITY, true, "", 0604, 1},
        {"a save past the file-size limit",
         [](const fs::path& folder) {
             write_file(folder / "limited.md", old_text, 0644);
             return std::pair{folder / "limited.md", folder / "limited.md"};
         },
         16, false, "File too large (os error 27)", 0644, 1},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        UserFolder folder;
        const auto [saved_path, checked_path] = test.prepare(folder.path());
        const std::size_t before = entries(folder.path());
        const ChildAnswer answer = save_as_user(saved_path, new_text, test.size_limit);
        EXPECT_EQ(answer, (ChildAnswer{test.saved, test.error}));
        EXPECT_EQ(on_disk(checked_path), (OnDisk{test.saved ? new_text : old_text, unprivileged_uid(),
                                                 unprivileged_gid(), test.mode, test.links}));
        EXPECT_EQ(entries(folder.path()), before) << "no file is left beside";
        if (fs::is_symlink(saved_path))
            EXPECT_EQ(on_disk(saved_path), on_disk(checked_path)) << "the link stays a link";
        ::chmod((folder.path() / "closed").c_str(), 0755);
    }
}

// Root makes a file of the user's whose group the user is not in: replacing it would lose the group.
TEST(FileCases, AFileOfAGroupTheUserIsNotInIsSavedInPlaceKeepingTheGroup) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file a group the user is not in needs root";
    UserFolder folder;
    const fs::path file = folder.path() / "shared.md";
    write_file(file, old_text, 0664);
    ::chown(file.c_str(), unprivileged_uid(), 0);
    EXPECT_EQ(save_as_user(file, new_text), (ChildAnswer{true, ""}));
    EXPECT_EQ(on_disk(file), (OnDisk{new_text, unprivileged_uid(), 0, 0664, 1}));
}

// A full disk while a file that cannot be replaced (it has two names) is written in place: the room is taken
// first, so the refusal comes before the old text is touched.
TEST(FileCases, AFullDiskRefusesAnInPlaceSaveBeforeTheOldTextIsTouched) {
    SmallFilesystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small filesystem needs root";
    const fs::path file = disk.path() / "notes.md";
    write_file(file, old_text, 0644);
    fs::create_hard_link(file, disk.path() / "second.md");
    {
        std::ofstream filler(disk.path() / "filler", std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    auto refused = write_text_file(file.string(), std::string(64 * 1024, 'n'));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "No space left on device (os error 28)");
    EXPECT_EQ(on_disk(file), (OnDisk{old_text, unprivileged_uid(), unprivileged_gid(), 0644, 2}));
    EXPECT_EQ(entries(disk.path()), 3u);
}

TEST(FileCases, NamedPipesDevicesAndFoldersAreRefusedAtOnceAndLeftAsTheyWere) {
    UserFolder folder;
    const fs::path pipe = folder.path() / "pipe.md";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    give_to_user(pipe);
    fs::create_symlink("/dev/zero", folder.path() / "zero.md");
    fs::create_directory(folder.path() / "x.md");
    give_to_user(folder.path() / "x.md");
    struct Case {
        const char* name;
        std::string error;
    };
    for (const Case& test : {Case{"pipe.md", "not a regular file: " + pipe.string() + " is a named pipe"},
                             Case{"zero.md", "not a regular file: " + (folder.path() / "zero.md").string() +
                                                 " is a device"},
                             Case{"x.md", "Is a directory (os error 21)"}}) {
        SCOPED_TRACE(test.name);
        const fs::path path = folder.path() / test.name;
        const OnDisk before = on_disk(path);
        EXPECT_EQ(read_as_user(path), (ChildAnswer{false, test.error}));
        EXPECT_EQ(save_as_user(path, new_text), (ChildAnswer{false, test.error}));
        EXPECT_EQ(on_disk(path), before);
    }
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_TRUE(fs::is_empty(folder.path() / "x.md"));
    EXPECT_EQ(entries(folder.path()), 3u);
}

// Reading writes nothing: a file larger than the file-size limit is read whole under it.
TEST(FileCases, AFileLargerThanTheFileSizeLimitIsReadWhole) {
    UserFolder folder;
    const fs::path file = folder.path() / "large.md";
    write_file(file, std::string(300'000, 'l'), 0444);
    const ChildAnswer answer = run_as_user([&]() -> frame::Result<void> {
        rlimit limit{200'000, 200'000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto read = read_text_file(file.string());
        if (!read)
            return frame::fail(read.error());
        if (read->size() != 300'000)
            return frame::fail("read " + std::to_string(read->size()) + " bytes");
        return {};
    });
    EXPECT_EQ(answer, (ChildAnswer{true, ""}));
}

// Saving under a new name makes a new file only: whatever holds the name stays byte for byte, a new file appears
// whole, and a refusal leaves no temporary file behind.
TEST(FileCases, CreatingANewFileNeverReplacesWhatHoldsTheName) {
    UserFolder folder;
    const fs::path taken = folder.path() / "taken.md";
    write_file(taken, old_text, 0640);
    const OnDisk before = on_disk(taken);
    fs::create_directory(folder.path() / "folder.md");
    fs::create_symlink("nowhere.md", folder.path() / "dangling.md");
    const fs::path closed = folder.path() / "closed";
    fs::create_directory(closed);
    give_to_user(closed);
    ::chmod(closed.c_str(), 0555);
    const std::size_t entries_before = entries(folder.path());

    const struct {
        fs::path path;
        std::string error;
    } refusals[] = {
        {taken, "File exists (os error 17)"},
        {folder.path() / "folder.md", "File exists (os error 17)"},
        {folder.path() / "dangling.md", "File exists (os error 17)"},
        {folder.path() / "missing" / "new.md", "No such file or directory (os error 2)"},
        {closed / "new.md", "Permission denied (os error 13)"},
    };
    for (const auto& refusal : refusals) {
        const ChildAnswer answer = run_as_user([&] { return create_text_file(refusal.path.string(), new_text); });
        EXPECT_EQ(answer, (ChildAnswer{false, refusal.error})) << refusal.path;
    }
    EXPECT_EQ(on_disk(taken), before);
    EXPECT_EQ(fs::read_symlink(folder.path() / "dangling.md"), "nowhere.md");
    EXPECT_TRUE(fs::is_empty(folder.path() / "folder.md"));
    EXPECT_TRUE(fs::is_empty(closed));
    EXPECT_EQ(entries(folder.path()), entries_before);

    const fs::path created = folder.path() / "created.md";
    const std::string large(3 << 20, 'n');
    EXPECT_EQ(run_as_user([&] { return create_text_file(created.string(), large); }), (ChildAnswer{true, ""}));
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(on_disk(created), (OnDisk{large, unprivileged_uid(), unprivileged_gid(), 0666 & ~mask, 1}));
    EXPECT_EQ(entries(folder.path()), entries_before + 1);
}

} // namespace
