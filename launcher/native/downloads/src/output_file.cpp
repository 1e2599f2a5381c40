/*
 * Writes a download's output file. create opens a regular file, truncated and with the given mode.
 * write_all pushes bytes through partial writes, and append_file copies another file onto the end,
 * in the kernel where the file systems allow it. The free helpers test existence, remove without
 * reporting, and check that a path can be opened for writing.
 */
#include <larkspur/downloads/output_file.hpp>

#include <frame/regular_file.hpp>
#include <frame/unique_fd.hpp>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace larkspur::downloads {

frame::Result<OutputFile> OutputFile::create(const std::filesystem::path& path, mode_t mode) {
    auto file = frame::open_regular_file_itself(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
    if (!file) {
        return frame::fail(std::move(file.error()));
    }
    return OutputFile(std::move(file->fd));
}

frame::Result<void> OutputFile::write_all(std::span<const char> bytes) {
    while (!bytes.empty()) {
        // write may take fewer bytes than offered, so the rest is written in later rounds; EINTR
        // repeats the same call.
        const ssize_t written = ::write(m_descriptor.get(), bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return frame::fail(frame::system_error_text(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(written));
    }
    return {};
}

frame::Result<void> OutputFile::append_file(const std::filesystem::path& path) {
    auto file = frame::open_regular_file_itself(path, O_RDONLY);
    if (!file) {
        return frame::fail(std::move(file.error()));
    }
    const frame::UniqueFd input = std::move(file->fd);
    bool kernel_copy = true;
    char buffer[65536];
    while (true) {
        if (kernel_copy) {
            // Null offsets use and advance both files' own positions, so the buffered copy below
            // resumes exactly where the kernel copy stopped; each call asks for up to 1 GiB.
            const ssize_t copied = ::copy_file_range(input.get(), nullptr, m_descriptor.get(), nullptr, 1 << 30, 0);
            if (copied > 0) {
                continue;
            }
            if (copied == 0) {
                return {};
            }
            if (errno == EINTR) {
                continue;
            }
            // Only these errors mean the kernel copy is unsupported for this pair of files; any
            // other error fails the append.
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
                return frame::fail(frame::system_error_text(errno));
            }
            kernel_copy = false; // the file systems cannot copy in the kernel: copy through a buffer
        }
        const ssize_t read_count = ::read(input.get(), buffer, sizeof buffer);
        if (read_count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return frame::fail(frame::system_error_text(errno));
        }
        if (read_count == 0) {
            return {};
        }
        if (auto written = write_all({buffer, static_cast<std::size_t>(read_count)}); !written) {
            return written;
        }
    }
}

bool path_exists(const std::filesystem::path& path) {
    struct stat status {};
    // Any stat failure, not only a missing file, counts as absent, and a symbolic link is
    // followed.
    return ::stat(path.c_str(), &status) == 0;
}

// Errors are ignored, including the case where the file never existed.
void remove_file_quietly(const std::filesystem::path& path) {
    ::unlink(path.c_str());
}

// Opens write-only and closes at once when the descriptor leaves scope; nothing is created, so a
// missing file fails too. On Linux, opening a running program for writing fails with ETXTBSY.
frame::Result<void> test_writable(const std::filesystem::path& path) {
    // Without a reader a named pipe would hold the open for ever; not blocking, it fails at once instead.
    const frame::UniqueFd descriptor(::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor) {
        return frame::fail(frame::system_error_text(errno));
    }
    return {};
}

} // namespace larkspur::downloads
