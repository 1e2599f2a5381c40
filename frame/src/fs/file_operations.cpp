/*
 * Implements file system operations on POSIX calls; each returns a Result whose error is the errno
 * text. OpenFiles is a mutex-guarded table that hands out numeric ids for open descriptors,
 * holding each descriptor in a shared_ptr so a holder obtained from find keeps it open after close
 * removes the entry. next_line buffers reads for each entry and splits them into lines. status and
 * status_of share one JSON shape built by status_json.
 */
#include "file_operations.hpp"
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <frame/atomic_write.hpp>
#include <frame/json.hpp>
#include <frame/regular_file.hpp>
#include <frame/rename_no_replace.hpp>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frame::fs_ops {
namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// overwrite it.
std::unexpected<std::string> last_error() {
    return fail(system_error_text(errno));
}

double milliseconds(const timespec& time) {
    // Nanoseconds are cut to whole milliseconds before adding: 2 s and 1,999,999 ns give 2001, not
    // 2001.999999.
    return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_nsec / 1'000'000);
}

nlohmann::json status_json(const struct stat& status) {
    // readonly is true only when no write bit is set for owner, group or others; birthtime is
    // always null.
    return {
        {"isFile", S_ISREG(status.st_mode)},
        {"isDirectory", S_ISDIR(status.st_mode)},
        {"isSymlink", S_ISLNK(status.st_mode)},
        {"size", static_cast<std::uint64_t>(status.st_size)},
        {"mtime", milliseconds(status.st_mtim)},
        {"atime", milliseconds(status.st_atim)},
        {"birthtime", nullptr},
        {"readonly", (status.st_mode & 0222) == 0},
        {"mode", status.st_mode},
        {"uid", status.st_uid},
        {"gid", status.st_gid},
        {"nlink", status.st_nlink},
        {"ino", status.st_ino},
        {"dev", status.st_dev},
    };
}

Result<void> remove_tree(const Path& path) {
    struct stat status {};
    // lstat rather than stat, so a symlink to a folder is unlinked itself and its target is left
    // alone.
    if (::lstat(path.c_str(), &status) != 0)
        return last_error();
    if (S_ISDIR(status.st_mode)) {
        DIR* folder = ::opendir(path.c_str());
        if (!folder)
            return last_error();
        // Names are collected and the folder is closed before anything is removed, so no deletion
        // happens while the stream is still being read.
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(folder)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(std::move(name));
        }
        ::closedir(folder);
        // Stops at the first failure; entries already removed stay removed.
        for (const auto& name : names)
            if (auto removed = remove_tree(path / name); !removed)
                return removed;
        if (::rmdir(path.c_str()) != 0)
            return last_error();
        return {};
    }
    if (::unlink(path.c_str()) != 0)
        return last_error();
    return {};
}

} // namespace

Result<std::string> read_whole(const Path& path) {
    return read_regular_file(path);
}

Result<void> copy_file(const Path& from, const Path& to) {
    auto bytes = read_whole(from);
    if (!bytes)
        return fail(bytes.error());
    struct stat status {};
    // Only the permission bits (07777) are carried over; if the source cannot be stat'ed, the copy
    // gets 0666.
    mode_t mode = ::stat(from.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0666;
    return write_file_atomically(to, *bytes, mode);
}

Result<void> make_folder(const Path& path, bool recursive) {
    if (recursive) {
        std::error_code error;
        // create_directories treats an already existing folder as success.
        std::filesystem::create_directories(path, error);
        if (error)
            return fail(system_error_text(error.value()));
        return {};
    }
    // The process umask narrows 0777 further.
    if (::mkdir(path.c_str(), 0777) != 0)
        return last_error();
    return {};
}

Result<nlohmann::json> read_folder(const Path& path) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder)
        return last_error();
    nlohmann::json entries = nlohmann::json::array();
    while (dirent* entry = ::readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat status {};
        // A symlink is described by its target's type, with isSymlink set; if lstat fails, status
        // stays zeroed and both type flags are false.
        bool link = ::lstat((path / name).c_str(), &status) == 0 && S_ISLNK(status.st_mode);
        if (link)
            ::stat((path / name).c_str(), &status);
        entries.push_back({{"name", name},
                           {"isDirectory", S_ISDIR(status.st_mode)},
                           {"isFile", S_ISREG(status.st_mode)},
                           {"isSymlink", link}});
    }
    ::closedir(folder);
    return entries;
}

Result<void> remove(const Path& path, bool recursive) {
    if (recursive)
        return remove_tree(path);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return last_error();
    // Non-recursive removal of a folder goes through rmdir, which fails unless the folder is
    // empty.
    if ((S_ISDIR(status.st_mode) ? ::rmdir(path.c_str()) : ::unlink(path.c_str())) != 0)
        return last_error();
    return {};
}

Result<void> rename(const Path& from, const Path& to) {
    return rename_no_replace(from, to);
}

Result<nlohmann::json> status(const Path& path, bool follow_links) {
    struct stat status {};
    if ((follow_links ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
        return last_error();
    return status_json(status);
}

Result<void> truncate(const Path& path, std::uint64_t length) {
    if (::truncate(path.c_str(), static_cast<off_t>(length)) != 0)
        return last_error();
    return {};
}

Result<UniqueFd> open_file(const Path& path, const OpenOptions& options) {
    int flags = O_CLOEXEC;
    bool writes = options.write || options.append;
    // append counts as writing; a request with neither read nor write still opens the file
    // read-only.
    flags |= options.read && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
    if (options.append)
        flags |= O_APPEND;
    if (options.truncate)
        flags |= O_TRUNC;
    // create_new takes precedence over create and adds O_EXCL, so an existing file makes the open
    // fail.
    if (options.create_new)
        flags |= O_CREAT | O_EXCL;
    else if (options.create)
        flags |= O_CREAT;
    auto file = open_regular_file(path, flags, options.mode);
    if (!file)
        return fail(std::move(file.error()));
    return std::move(file->fd);
}

Result<std::string> read_some(int fd, std::size_t length) {
    std::string bytes(length, '\0');
    for (;;) {
        // A single read: the result may be shorter than length, and it is empty only at end of
        // file or when length is 0.
        ssize_t count = ::read(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return last_error();
        bytes.resize(static_cast<std::size_t>(count));
        return bytes;
    }
}

Result<std::size_t> write_all(int fd, std::string_view bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return last_error();
        // Without this check a zero-byte write would loop forever.
        if (count == 0)
            return fail("failed to write whole buffer");
        written += static_cast<std::size_t>(count);
    }
    return written;
}

Result<std::int64_t> seek(int fd, std::int64_t offset, int whence) {
    off_t position = ::lseek(fd, static_cast<off_t>(offset), whence);
    if (position < 0)
        return last_error();
    return static_cast<std::int64_t>(position);
}

Result<nlohmann::json> status_of(int fd) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return last_error();
    return status_json(status);
}

Result<void> truncate_open(int fd, std::uint64_t length) {
    if (::ftruncate(fd, static_cast<off_t>(length)) != 0)
        return last_error();
    return {};
}

std::uint64_t OpenFiles::add(UniqueFd fd) {
    std::lock_guard lock(m_mutex);
    // Each add takes the next counter value as its id.
    std::uint64_t id = m_next++;
    m_entries[id].fd = std::make_shared<UniqueFd>(std::move(fd));
    return id;
}

std::shared_ptr<UniqueFd> OpenFiles::find(std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(id);
    // Returns a shared owner, so the descriptor stays open for this caller even if close runs in
    // the meantime.
    return found == m_entries.end() ? nullptr : found->second.fd;
}

void OpenFiles::close(std::uint64_t id) {
    std::lock_guard lock(m_mutex);
    m_entries.erase(id);
}

Result<std::optional<std::string>> OpenFiles::next_line(std::uint64_t id) {
    // The lock is held across the read below, so other OpenFiles calls wait while a chunk is read.
    std::lock_guard lock(m_mutex);
    auto found = m_entries.find(id);
    if (found == m_entries.end())
        return fail("no open file has the id " + std::to_string(id));
    Entry& entry = found->second;
    for (;;) {
        if (std::size_t end = entry.pending.find('\n'); end != std::string::npos) {
            std::string line = entry.pending.substr(0, end);
            entry.pending.erase(0, end + 1);
            // One trailing carriage return is dropped, so CRLF and LF files give the same lines.
            if (line.ends_with('\r'))
                line.pop_back();
            return line;
        }
        // At end of file, any text after the last newline comes out as a final line, and every
        // later call returns an empty optional. Example: "a\r\nb" yields "a", then "b", then
        // nothing.
        if (entry.ended) {
            if (entry.pending.empty())
                return std::optional<std::string>();
            return std::optional<std::string>(std::exchange(entry.pending, {}));
        }
        // Reads up to 65,536 bytes at a time from the descriptor's current position.
        auto chunk = read_some(entry.fd->get(), 1 << 16);
        if (!chunk)
            return fail(chunk.error());
        if (chunk->empty())
            entry.ended = true;
        entry.pending += *chunk;
    }
}

} // namespace frame::fs_ops
