#include "editor.hpp"
#include <cerrno>
#include <frame/atomic_write.hpp>
#include <frame/utf8.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspur::editor {
namespace {

// A row's id names its draft file: only letters, digits, "-" and "_", so it can never reach outside the folder.
bool is_draft_id(std::string_view id) {
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain)
            return false;
    }
    return true;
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
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    ::chmod(folder.c_str(), 0700);
    return frame::write_file_atomically(*path, text, 0600);
}

frame::Result<std::optional<std::string>> read_draft_file(const std::filesystem::path& folder, std::string_view id) {
    auto path = draft_path(folder, id);
    if (!path)
        return frame::fail(std::move(path.error()));
    struct stat status {};
    if (::lstat(path->c_str(), &status) != 0 && errno == ENOENT)
        return std::optional<std::string>();
    auto text = read_text_file(path->string());
    if (!text)
        return frame::fail(std::move(text.error()));
    return std::optional<std::string>(std::move(*text));
}

frame::Result<void> remove_draft_file(const std::filesystem::path& folder, std::string_view id) {
    auto path = draft_path(folder, id);
    if (!path)
        return frame::fail(std::move(path.error()));
    if (::unlink(path->c_str()) != 0 && errno != ENOENT)
        return frame::fail(frame::system_error_text(errno));
    return {};
}

} // namespace larkspur::editor
