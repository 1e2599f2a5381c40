#include "editor.hpp"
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
    return bytes;
}

// The file is saved whole: a failure part-way leaves the old content as it was (frame::write_file_atomically).
frame::Result<void> write_text_file(const std::string& path, std::string_view content) {
    return frame::write_file_atomically(path, content);
}

// Never over another file: the name is taken by the write itself (frame::create_file_atomically).
frame::Result<void> create_text_file(const std::string& path, std::string_view content) {
    return frame::create_file_atomically(path, content);
}

} // namespace larkspur::editor
