// Saves killed with SIGKILL part-way, as a crash or a power cut would end them, and what the next save finds
// beside the document: never a cut or mixed file without a whole copy of the old text, never a name left behind,
// and only the save's own leftovers cleared.
#include "as_user.hpp"
#include "temporary_folder.hpp"
#include <chrono>
#include <fcntl.h>
#include <frame/atomic_write.hpp>
#include <fstream>
#include <gtest/gtest.h>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Large enough that the write takes a while after its first bytes land.
constexpr std::size_t document_bytes = 48u << 20;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Whether the process holds a file of folder open other than the document itself: a save's new file, named or not.
bool holds_new_file_in(pid_t process, const fs::path& folder, const fs::path& document) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(process) + "/fd", error)) {
        const auto target = fs::read_symlink(entry.path(), error);
        if (!error && target.parent_path() == folder && target != document)
            return true;
    }
    return false;
}

// Whether the document's first byte already is the new text's.
bool first_byte_is(const fs::path& document, char expected) {
    const int fd = ::open(document.c_str(), O_RDONLY | O_CLOEXEC);
    char first = 0;
    const bool read = fd >= 0 && ::pread(fd, &first, 1, 0) == 1;
    if (fd >= 0)
        ::close(fd);
    return read && first == expected;
}

// Starts a save of new_text to document in a child and kills it once in_progress() says the save has begun
// writing. Answers false when the save ended before that could be seen.
template <class Seen>
bool kill_save_part_way(const fs::path& document, const std::string& new_text, const fs::path& old_copies,
                        Seen in_progress) {
    const pid_t child = ::fork();
    if (child == 0) {
        (void)frame::write_file_atomically(document, new_text, 0666, old_copies);
        ::_exit(0);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool seen = false;
    while (!seen && std::chrono::steady_clock::now() < give_up) {
        seen = in_progress(child);
        int status = 0;
        if (!seen && ::waitpid(child, &status, WNOHANG) == child)
            return false;
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    return seen && WIFSIGNALED(status);
}

TEST(SaveCrash, ASaveKilledWhileItWritesLeavesTheOldFileWholeAndNoNameBesideIt) {
    const std::string old_text(document_bytes, 'o');
    const std::string new_text(document_bytes, 'n');
    struct Case {
        const char* what;
        bool exists;
    };
    for (const Case& c : {Case{"a document replaced", true}, Case{"a new document", false}}) {
        TemporaryFolder folder;
        const auto document = fs::canonical(folder.path()) / "big.md";
        if (c.exists)
            write_file(document, old_text);
        bool killed = false;
        for (int attempt = 0; attempt < 5 && !killed; ++attempt)
            killed = kill_save_part_way(document, new_text, {}, [&](pid_t child) {
                return holds_new_file_in(child, document.parent_path(), document);
            });
        ASSERT_TRUE(killed) << c.what << ": the save was never seen writing";
        EXPECT_EQ(names_in(folder.path()), c.exists ? std::set<std::string>{"big.md"} : std::set<std::string>{})
            << c.what;
        if (c.exists) {
            EXPECT_TRUE(read_file(document) == old_text) << c.what << ": the old text is no longer whole";
        }
    }
}

// A document with a second hard link is written in place: a kill part-way leaves it mixed, and the whole old
// text is then in the copies folder.
TEST(SaveCrash, AnInPlaceSaveKilledPartWayLeavesAWholeCopyOfTheOldText) {
    TemporaryFolder folder;
    const auto root = fs::canonical(folder.path());
    const auto document = root / "linked.md";
    const auto copies = root / "data" / "save-copies";
    fs::create_directories(copies.parent_path());
    const std::string old_text(document_bytes, 'o');
    const std::string new_text(document_bytes, 'n');
    write_file(document, old_text);
    fs::create_hard_link(document, root / "second-name.md");

    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt)
        killed = kill_save_part_way(document, new_text, copies, [&](pid_t) { return first_byte_is(document, 'n'); });
    ASSERT_TRUE(killed) << "the save was never seen writing";

    const std::string left = read_file(document);
    if (left == old_text || left == new_text)
        GTEST_SKIP() << "the kill came after the write ended";
    ASSERT_TRUE(fs::exists(copies));
    const auto kept = names_in(copies);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept.begin()->starts_with("linked.md.")) << *kept.begin();
    EXPECT_TRUE(read_file(copies / *kept.begin()) == old_text) << "the copy is not the whole old text";
}

TEST(SaveCrash, AnInPlaceSaveKeepsNoCopyOnceDoneAndRefusesWhenNoCopyCanBeKept) {
    TemporaryFolder folder;
    const auto root = fs::canonical(folder.path());
    const auto document = root / "linked.md";
    write_file(document, "old");
    fs::create_hard_link(document, root / "second-name.md");

    ASSERT_TRUE(frame::write_file_atomically(document, "new", 0666, root / "copies"));
    EXPECT_EQ(read_file(root / "second-name.md"), "new");
    EXPECT_TRUE(fs::is_empty(root / "copies"));

    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", root / "linked-copies");
    auto refused = frame::write_file_atomically(document, "newer", 0666, root / "linked-copies");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("no copy of the old content"), std::string::npos) << refused.error();
    EXPECT_EQ(read_file(document), "new");
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

// What a save cut short left, without unnamed files, is ".<name>.<8 letters or digits>" beside the document: the
// next save clears exactly those, and nothing that merely looks like them.
TEST(SaveCrash, TheNextSaveClearsOnlyTheSavesOwnLeftovers) {
    TemporaryFolder folder;
    const auto root = fs::canonical(folder.path());
    const auto document = root / "doc.md";
    write_file(document, "old");
    fs::create_directories(root / "elsewhere");
    write_file(root / "elsewhere" / "target", "kept");

    const std::vector<std::string> leftovers = {".doc.md.Ab3dE6gH", ".doc.md.00000000"};
    for (const auto& name : leftovers)
        write_file(root / name, "half a save");
    const std::vector<std::string> look_alikes = {
        ".doc.md.Ab3dE6g",   // seven letters
        ".doc.md.Ab3dE6gH9", // nine
        ".doc.md.Ab3-E6gH",  // not a letter or digit
        ".doc.md.",          // no random part
        "doc.md.Ab3dE6gH",   // no leading dot
        ".other.md.Ab3dE6gH", ".doc.markdown.Ab3dE6gH", ".doc.md.Ab3dE6gH.bak",
    };
    for (const auto& name : look_alikes)
        write_file(root / name, "the user's own");
    fs::create_symlink(root / "elsewhere" / "target", root / ".doc.md.LinkLink"); // a link: neither it nor its target
    fs::create_directory(root / ".doc.md.FolderAb");                             // a folder
    write_file(root / ".doc.md.Foreign1", "another user's");
    const bool foreign = ::geteuid() == 0;
    if (foreign)
        give_to_user(root / ".doc.md.Foreign1");

    ASSERT_TRUE(frame::write_file_atomically(document, "new"));

    std::set<std::string> expected = {"doc.md", "elsewhere", ".doc.md.LinkLink", ".doc.md.FolderAb"};
    expected.insert(look_alikes.begin(), look_alikes.end());
    if (foreign)
        expected.insert(".doc.md.Foreign1");
    EXPECT_EQ(names_in(root), expected);
    EXPECT_EQ(read_file(root / "elsewhere" / "target"), "kept");
    EXPECT_EQ(read_file(document), "new");
}

} // namespace
