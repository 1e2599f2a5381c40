#include <frame/atomic_write.hpp>
#include <frame/unfinished_writes.hpp>
#include <frame/regular_file.hpp>
#include <frame/rename_no_replace.hpp>
#include <frame/unique_fd.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/resource.h>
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

std::filesystem::path folder_of(const std::filesystem::path& target) {
    return target.has_parent_path() ? target.parent_path() : ".";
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

// A size the process may not give a file is refused before a byte is written (the limit of `ulimit -f`).
Result<void> within_size_limit(std::size_t size) {
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
        return fail(system_error_text(EFBIG));
    return {};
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

// A new, empty file beside target: "." + its name + "." + a random part. The kernel applies the umask.
struct PendingFile {
    std::filesystem::path path;
    UniqueFd fd;
    PendingFile(const PendingFile&) = delete;
    PendingFile(PendingFile&&) = default;
    PendingFile(std::filesystem::path name, UniqueFd file) : path(std::move(name)), fd(std::move(file)) {}
    // Gone unless it was renamed into place.
    ~PendingFile() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

// The system's error code of a refusal is left in *refusal.
Result<PendingFile> create_beside(const std::filesystem::path& target, mode_t mode, int* refusal = nullptr) {
    std::string name = target.filename().native();
    if (name.size() > max_kept_name_bytes)
        name.resize(max_kept_name_bytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path pending = folder_of(target) / ("." + name + "." + random_suffix());
        UniqueFd fd(::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd)
            return PendingFile(std::move(pending), std::move(fd));
        if (errno != EEXIST) {
            const int code = errno;
            if (refusal)
                *refusal = code;
            return fail(system_error_text(code));
        }
    }
    return fail(system_error_text(EEXIST));
}

Result<void> write_all_at(int fd, std::string_view bytes) {
    off_t offset = 0;
    while (!bytes.empty()) {
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return system_failure();
        }
        if (written == 0)
            return fail("failed to write whole buffer");
        bytes.remove_prefix(static_cast<std::size_t>(written));
        offset += written;
    }
    return {};
}

Result<void> flush_and_close(PendingFile& pending) {
    if (::fsync(pending.fd.get()) != 0)
        return system_failure();
    if (::close(pending.fd.release()) != 0)
        return system_failure();
    return {};
}

// The rename is on the disk once the folder is: a failure here is not the write's.
void flush_folder(const std::filesystem::path& target) {
    UniqueFd fd(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        (void)::fsync(fd.get());
}

// How a new file takes its name: over whatever holds it, or only when nothing does.
enum class Naming { OverAnything, OnlyIfFree };

Result<void> rename_into_place(PendingFile& pending, const std::filesystem::path& target, Naming naming) {
    if (naming == Naming::OnlyIfFree) {
        if (auto named = rename_no_replace(pending.path, target); !named)
            return named;
    } else if (std::rename(pending.path.c_str(), target.c_str()) != 0) {
        return system_failure();
    }
    pending.path.clear();
    flush_folder(target);
    return {};
}

// What became of a try to replace an existing file by a new one renamed over it.
enum class Replaced { Done, CannotReplace, Failed };
struct ReplaceOutcome {
    Replaced how;
    std::string error;
};

// The new file takes the old one's owner, group and permission bits; where they cannot all be kept (another
// user's file, a group the user is not in) or the folder takes no new file, the caller writes in place.
ReplaceOutcome replace_by_rename(const std::filesystem::path& target, std::string_view bytes,
                                 const struct stat& original) {
    int refusal = 0;
    auto pending = create_beside(target, 0600, &refusal);
    if (!pending) {
        const bool folder_closed = refusal == EACCES || refusal == EPERM || refusal == EROFS;
        return {folder_closed ? Replaced::CannotReplace : Replaced::Failed, pending.error()};
    }
    struct stat made {};
    if (::fstat(pending->fd.get(), &made) != 0)
        return {Replaced::Failed, system_error_text(errno)};
    if ((made.st_uid != original.st_uid || made.st_gid != original.st_gid) &&
        ::fchown(pending->fd.get(), original.st_uid, original.st_gid) != 0)
        return {Replaced::CannotReplace, {}};
    // After the owner: a change of owner clears the set-user and set-group bits.
    if (::fchmod(pending->fd.get(), original.st_mode & 07777) != 0)
        return {Replaced::Failed, system_error_text(errno)};
    if (auto written = write_all_at(pending->fd.get(), bytes); !written)
        return {Replaced::Failed, written.error()};
    if (auto flushed = flush_and_close(*pending); !flushed)
        return {Replaced::Failed, flushed.error()};
    // A folder with the sticky bit lets only the file's owner replace it.
    if (std::rename(pending->path.c_str(), target.c_str()) != 0)
        return {errno == EPERM || errno == EACCES ? Replaced::CannotReplace : Replaced::Failed,
                system_error_text(errno)};
    pending->path.clear();
    flush_folder(target);
    return {Replaced::Done, {}};
}

// Writes into the file itself. The room for the new size is taken before the first byte changes: a full disk
// refuses then, with the old content whole. A filesystem that cannot reserve room is written without.
Result<void> write_in_place(const std::filesystem::path& target, std::string_view bytes) {
    auto file = open_regular_file(target, O_WRONLY);
    if (!file)
        return fail(std::move(file.error()));
    const int fd = file->fd.get();
    if (!bytes.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return system_failure();
    if (auto written = write_all_at(fd, bytes); !written)
        return written;
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0)
        return system_failure();
    if (::fsync(fd) != 0)
        return system_failure();
    if (::close(file->fd.release()) != 0)
        return system_failure();
    return {};
}

// A new file beside target renamed to target's name: over whatever is there (nothing, a link, another file), or
// only when nothing is.
Result<void> write_beside_and_rename(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                                     Naming naming = Naming::OverAnything) {
    auto pending = create_beside(target, mode);
    if (!pending)
        return fail(pending.error());
    if (auto written = write_all_at(pending->fd.get(), bytes); !written)
        return written;
    if (auto flushed = flush_and_close(*pending); !flushed)
        return flushed;
    return rename_into_place(*pending, target, naming);
}

} // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   mode_t new_file_mode) {
    const UnfinishedWrite unfinished;
    if (auto allowed = within_size_limit(bytes.size()); !allowed)
        return allowed;
    auto target = final_target(path);
    if (!target)
        return fail(target.error());
    struct stat status {};
    if (::stat(target->c_str(), &status) != 0) {
        if (errno != ENOENT)
            return system_failure();
        return write_beside_and_rename(*target, bytes, new_file_mode);
    }
    if (S_ISDIR(status.st_mode))
        return fail(system_error_text(EISDIR));
    if (!S_ISREG(status.st_mode))
        return fail(not_regular_file_text(path, status.st_mode));
    // The user's own right to write the file, as the system judges it for this process.
    if (::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0)
        return system_failure();
    if (status.st_nlink == 1) {
        auto replaced = replace_by_rename(*target, bytes, status);
        if (replaced.how == Replaced::Done)
            return {};
        if (replaced.how == Replaced::Failed)
            return fail(std::move(replaced.error));
    }
    return write_in_place(*target, bytes);
}

Result<void> replace_file_at(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode) {
    const UnfinishedWrite unfinished;
    if (auto allowed = within_size_limit(bytes.size()); !allowed)
        return allowed;
    return write_beside_and_rename(path, bytes, new_file_mode);
}

Result<void> create_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                    mode_t new_file_mode) {
    const UnfinishedWrite unfinished;
    if (auto allowed = within_size_limit(bytes.size()); !allowed)
        return allowed;
    return write_beside_and_rename(path, bytes, new_file_mode, Naming::OnlyIfFree);
}

} // namespace frame
