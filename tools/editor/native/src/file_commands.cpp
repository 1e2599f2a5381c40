#include "editor.hpp"
#include <algorithm>
#include <frame/atomic_write.hpp>
#include <frame/regular_file.hpp>
#include <frame/utf8.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspur::editor {

bool path_exists(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

// Only a regular file is read (a named pipe or a device is refused at once), and no more of it than it held when
// it was opened.
frame::Result<std::string> read_text_file(const std::string& path) {
    auto bytes = frame::read_regular_file(path);
    if (!bytes)
        return frame::fail(std::move(bytes.error()));
    if (!frame::is_valid_utf8(*bytes))
        return frame::fail("stream did not contain valid UTF-8");
    frame::remove_save_leftovers(path);
    return bytes;
}

// The file is saved whole: a failure part-way leaves the old content as it was (frame::write_file_atomically).
frame::Result<void> write_text_file(const std::string& path, std::string_view content,
                                    const std::filesystem::path& old_copies) {
    return frame::write_file_atomically(path, content, 0666, old_copies);
}

std::vector<std::string> left_save_copies(const std::filesystem::path& folder) {
    std::vector<std::string> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file(error) && !entry.is_symlink(error))
            found.push_back(entry.path().string());
    std::sort(found.begin(), found.end());
    return found;
}

// Never over another file: the name is taken by the write itself (frame::create_file_atomically).
frame::Result<void> create_text_file(const std::string& path, std::string_view content) {
    return frame::create_file_atomically(path, content);
}

} // namespace larkspur::editor
