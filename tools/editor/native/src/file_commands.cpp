#include "editor.hpp"
#include <cerrno>
#include <fcntl.h>
#include <frame/atomic_write.hpp>
#include <frame/large_buffer.hpp>
#include <frame/unique_fd.hpp>
#include <frame/utf8.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace larkspur::editor {

bool path_exists(const std::string& path) {
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

frame::Result<std::string> read_text_file(const std::string& path) {
    frame::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file)
        return frame::fail(frame::system_error_text(errno));
    std::string bytes;
    struct stat status {};
    if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        frame::reserve_large(bytes, static_cast<std::size_t>(status.st_size));
    char buffer[1 << 16];
    for (;;) {
        ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return frame::fail(frame::system_error_text(errno));
        }
        if (count == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    if (!frame::is_valid_utf8(bytes))
        return frame::fail("stream did not contain valid UTF-8");
    return bytes;
}

// The file is replaced whole: a failure part-way leaves the old content as it was.
frame::Result<void> write_text_file(const std::string& path, std::string_view content) {
    return frame::write_file_atomically(path, content);
}

} // namespace larkspur::editor
