/*
 * Stores editor drafts as one file per row id in a private drafts folder. Every entry point first
 * maps the id to <folder>/<id>.md through draft_path, which refuses any id with characters outside
 * its allowed set. Writing checks the size, makes and vets the folder with own_draft_folder, then
 * replaces the file whole. Reading opens only a regular file and checks its size and UTF-8.
 * Removing unlinks the name.
 */
#include "editor.hpp"
#include <cerrno>
#include <fcntl.h>
#include <frame/atomic_write.hpp>
#include <frame/regular_file.hpp>
#include <frame/utf8.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspur::editor {
namespace {

// A row's id names its draft file: only letters, digits, "-" and "_", so it can never reach outside the folder.
bool is_draft_id(std::string_view id) {
    // Length is capped at 64 characters; e.g. "row-12_a" passes, while "../x" fails on '.' and '/'
    // and "" fails at once.
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
}

// The drafts folder is the program's own: made when missing, private, and never a link that would put the drafts
// elsewhere.
frame::Result<void> own_draft_folder(const std::filesystem::path& folder) {
    std::error_code ignored;
    // Parent folders are made with errors ignored; a real failure shows up in the mkdir or lstat
    // that follows.
    std::filesystem::create_directories(folder.parent_path(), ignored);
    // EEXIST is accepted so a folder made earlier is reused; what it actually is gets checked by
    // lstat, which does not follow a link.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return frame::fail(frame::system_error_text(errno));
    struct stat status {};
    if (::lstat(folder.c_str(), &status) != 0)
        return frame::fail(frame::system_error_text(errno));
    if (S_ISLNK(status.st_mode))
        return frame::fail("the drafts folder " + folder.string() + " is a link: drafts are not kept through it");
    if (!S_ISDIR(status.st_mode))
        return frame::fail(frame::system_error_text(ENOTDIR));
    ::chmod(folder.c_str(), 0700);
    return {};
}

frame::Result<std::filesystem::path> draft_path(const std::filesystem::path& folder, std::string_view id) {
    if (!is_draft_id(id))
        return frame::fail("not a draft id: " + frame::utf8_with_replacement(id));
    return folder / (std::string(id) + ".md");
}

} // namespace

frame::Result<void> write_draft_file(const std::filesystem::path& folder, std::string_view id, std::string_view text) {
    auto path = draft_path(folder, id);
    if (!path)
        return frame::fail(std::move(path.error()));
    // max_draft_bytes is 64u << 20 = 67108864 bytes; the check comes before the folder is touched,
    // so an oversize draft creates nothing.
    if (text.size() > max_draft_bytes)
        return frame::fail("a draft of " + std::to_string(text.size()) + " bytes is larger than the largest the editor keeps (" +
                           std::to_string(max_draft_bytes) + " bytes)");
    if (auto owned = own_draft_folder(folder); !owned)
        return owned;
    // Written beside and renamed over: a link or anything else at the draft's name is replaced, never followed.
    return frame::replace_file_at(*path, text, 0600);
}

frame::Result<std::optional<std::string>> read_draft_file(const std::filesystem::path& folder, std::string_view id) {
    auto path = draft_path(folder, id);
    if (!path)
        return frame::fail(std::move(path.error()));
    auto file = frame::open_regular_file_itself(*path, O_RDONLY);
    if (!file) {
        struct stat status {};
        // A failed open counts as "no draft" only when nothing at all exists at the name; a link
        // or non-regular file there gets the open's error text.
        if (::lstat(path->c_str(), &status) != 0 && errno == ENOENT)
            return std::optional<std::string>();
        return frame::fail("the draft file is not read: " + file.error());
    }
    // The size comes from the opened file's status, so an oversize file is refused without any of
    // it being read.
    if (static_cast<std::uint64_t>(file->status.st_size) > max_draft_bytes)
        return frame::fail("the draft file " + path->string() + " holds " + std::to_string(file->status.st_size) +
                           " bytes, more than the largest draft the editor writes (" + std::to_string(max_draft_bytes) +
                           " bytes): it is not read");
    auto text = frame::read_up_to_size(*file);
    if (!text)
        return frame::fail(std::move(text.error()));
    if (!frame::is_valid_utf8(*text))
        return frame::fail("the draft file " + path->string() + " is not valid UTF-8");
    return std::optional<std::string>(std::move(*text));
}

frame::Result<void> remove_draft_file(const std::filesystem::path& folder, std::string_view id) {
    auto path = draft_path(folder, id);
    if (!path)
        return frame::fail(std::move(path.error()));
    // ENOENT is accepted, so removing a draft that does not exist counts as done.
    if (::unlink(path->c_str()) != 0 && errno != ENOENT)
        return frame::fail(frame::system_error_text(errno));
    return {};
}

} // namespace larkspur::editor
