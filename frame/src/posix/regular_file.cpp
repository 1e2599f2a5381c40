/*
 * Opens a path and keeps it only when it is a regular file; anything else fails with text saying
 * what it is. The open is non-blocking so that a named pipe or a device cannot hang it, and
 * blocking mode is restored once the file is known to be regular. The variant that does not follow
 * links adds O_NOFOLLOW. Reading takes at most the size seen at open.
 */
#include <frame/large_buffer.hpp>
#include <frame/regular_file.hpp>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frame {

std::string not_regular_file_text(const std::filesystem::path& path, mode_t kind) {
    const char* what = S_ISFIFO(kind)                      ? "a named pipe"
                       : S_ISCHR(kind) || S_ISBLK(kind)    ? "a device"
                       : S_ISSOCK(kind)                    ? "a socket"
                                                           : "not a file";
    return "not a regular file: " + path.string() + " is " + what;
}

Result<OpenRegularFile> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode) {
    OpenRegularFile file;
    // O_NOCTTY keeps a terminal device from becoming the process's controlling terminal when it is
    // opened.
    file.fd = UniqueFd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode));
    if (!file.fd) {
        // A named pipe opened for writing with no reader answers "No such device or address": say what it is.
        struct stat status {};
        if (errno == ENXIO && ::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode))
            return fail(not_regular_file_text(path, status.st_mode));
        return fail(system_error_text(errno));
    }
    if (::fstat(file.fd.get(), &file.status) != 0)
        return fail(system_error_text(errno));
    // A folder gets the system's own "is a directory" text rather than "not a file".
    if (S_ISDIR(file.status.st_mode))
        return fail(system_error_text(EISDIR));
    if (!S_ISREG(file.status.st_mode))
        return fail(not_regular_file_text(path, file.status.st_mode));
    // Reads and writes of a regular file wait for the disk as usual.
    const int status_flags = ::fcntl(file.fd.get(), F_GETFL);
    // If F_GETFL fails, the descriptor is left non-blocking.
    if (status_flags >= 0)
        (void)::fcntl(file.fd.get(), F_SETFL, status_flags & ~O_NONBLOCK);
    return file;
}

Result<OpenRegularFile> open_regular_file_itself(const std::filesystem::path& path, int flags, mode_t mode) {
    auto file = open_regular_file(path, flags | O_NOFOLLOW, mode);
    if (!file) {
        struct stat status {};
        // With O_NOFOLLOW a final link makes the open fail. The clearer message is used only when
        // lstat confirms a link.
        if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
            return fail(path.string() + " is a symbolic link: it is not followed");
    }
    return file;
}

Result<std::string> read_up_to_size(const OpenRegularFile& file) {
    // The size comes from fstat at open. A file that grows later yields only its first size bytes,
    // and an empty file returns an empty string at once.
    const auto size = static_cast<std::size_t>(file.status.st_size);
    std::string bytes;
    reserve_large(bytes, size); // only what is read is touched
    char buffer[1 << 16];
    while (bytes.size() < size) {
        // Reads go in 64 KiB chunks: a 100000-byte file takes 65536 bytes, then 34464.
        const ssize_t count = ::read(file.fd.get(), buffer, std::min(sizeof buffer, size - bytes.size()));
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(system_error_text(errno));
        }
        if (count == 0)
            break; // cut short meanwhile
        bytes.append(buffer, static_cast<std::size_t>(count));
    }
    return bytes;
}

Result<std::string> read_regular_file(const std::filesystem::path& path) {
    auto file = open_regular_file(path, O_RDONLY);
    if (!file)
        return fail(std::move(file.error()));
    return read_up_to_size(*file);
}

} // namespace frame
