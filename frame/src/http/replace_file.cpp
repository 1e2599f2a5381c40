/*
 * Builds the temporary name from the target's path plus six X characters, writes the whole text
 * through it, flushes and closes it, then renames it over the target. Every failure after the
 * temporary is created removes it and reports the target's path with the system's error text.
 */
#include "replace_file.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

namespace frame {

Result<void> replace_file(const std::filesystem::path& path, std::string_view text) {
    std::string temporary = path.string() + ".XXXXXX";
    // mkostemp fills in the trailing XXXXXX in place, so temporary must be a writable buffer.
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC); // created 0600
    if (fd < 0)
        return fail("cannot write " + path.string() + ": " + system_error_text(errno));
    auto give_up = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return fail("cannot write " + path.string() + ": " + system_error_text(error));
    };
    for (std::size_t written = 0; written < text.size();) {
        ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        // A write cut short by a signal is retried; a short write loops on for the rest.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return give_up(errno);
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(fd) != 0)
        return give_up(errno);
    // Handled apart from give_up, which would close fd a second time.
    if (::close(fd) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return fail("cannot write " + path.string() + ": " + system_error_text(error));
    }
    // The temporary lies in the target's folder, so the rename stays on one file system and
    // replaces the target in one step.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        return fail("cannot write " + path.string() + ": " + system_error_text(error));
    }
    // The rename itself reaches the disk with the folder.
    if (int folder = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return {};
}

} // namespace frame
