#include <frame/atomic_write.hpp>
#include <frame/unique_fd.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace frame {
namespace {

constexpr int max_link_hops = 40;
// Room in a file name for the temporary file's dot, dot and random part.
constexpr std::size_t max_kept_name_bytes = 200;

Result<void> system_failure() {
    return fail(system_error_text(errno));
}

// The file a write to path ends up in: symbolic links followed, each relative one from its own folder. A
// path that does not exist (or a dangling link's target) is answered as it is; the write then creates it.
Result<std::filesystem::path> final_target(std::filesystem::path path) {
    for (int hop = 0; hop <= max_link_hops; ++hop) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            if (errno == ENOENT)
                return path;
            return fail(system_error_text(errno));
        }
        if (!S_ISLNK(status.st_mode))
            return path;
        std::error_code error;
        std::filesystem::path next = std::filesystem::read_symlink(path, error);
        if (error)
            return fail(system_error_text(error.value()));
        path = next.is_absolute() ? next : path.parent_path() / next;
    }
    return fail(system_error_text(ELOOP));
}

std::string random_suffix() {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof letters - 2);
    std::string suffix(8, 'x');
    for (char& letter : suffix)
        letter = letters[pick(generator)];
    return suffix;
}

struct PendingFile {
    std::filesystem::path path;
    UniqueFd fd;
};

// A new, empty file beside target: "." + its name + "." + a random part. The kernel applies the umask.
Result<PendingFile> create_beside(const std::filesystem::path& target, mode_t mode) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string name = target.filename().native();
    if (name.size() > max_kept_name_bytes)
        name.resize(max_kept_name_bytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path pending = folder / ("." + name + "." + random_suffix());
        UniqueFd fd(::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd)
            return PendingFile{std::move(pending), std::move(fd)};
        if (errno != EEXIST)
            return fail(system_error_text(errno));
    }
    return fail(system_error_text(EEXIST));
}

Result<void> write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return system_failure();
        }
        if (written == 0)
            return fail("failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

Result<void> fill_and_flush(PendingFile& pending, std::string_view bytes, const struct stat* original) {
    if (original != nullptr) {
        if (::fchmod(pending.fd.get(), original->st_mode & 07777) != 0)
            return system_failure();
        // Only a privileged user can give the file away; anyone else keeps their own file.
        (void)::fchown(pending.fd.get(), original->st_uid, original->st_gid);
    }
    if (auto written = write_all(pending.fd.get(), bytes); !written)
        return written;
    if (::fsync(pending.fd.get()) != 0)
        return system_failure();
    if (::close(pending.fd.release()) != 0)
        return system_failure();
    return {};
}

// The rename is on the disk once the folder is: a failure here is not the write's.
void flush_folder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        (void)::fsync(fd.get());
}

} // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   mode_t new_file_mode) {
    auto target = final_target(path);
    if (!target)
        return fail(target.error());
    struct stat status {};
    const bool exists = ::stat(target->c_str(), &status) == 0;
    if (!exists && errno != ENOENT)
        return system_failure();

    auto pending = create_beside(*target, new_file_mode);
    if (!pending)
        return fail(pending.error());
    auto filled = fill_and_flush(*pending, bytes, exists ? &status : nullptr);
    if (filled && std::rename(pending->path.c_str(), target->c_str()) != 0)
        filled = system_failure();
    if (!filled) {
        ::unlink(pending->path.c_str());
        return filled;
    }
    flush_folder(*target);
    return {};
}

} // namespace frame
