#include <frame/atomic_write.hpp>
#include <frame/unfinished_writes.hpp>
#include <frame/regular_file.hpp>
#include <frame/rename_no_replace.hpp>
#include <frame/unique_fd.hpp>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

// The name of a hidden file beside target: "." + its name (cut to max_kept_name_bytes) + "." + a random part.
std::filesystem::path beside_name(const std::filesystem::path& target) {
    std::string name = target.filename().native();
    if (name.size() > max_kept_name_bytes)
        name.resize(max_kept_name_bytes);
    return folder_of(target) / ("." + name + "." + random_suffix());
}

// The names of this process's hidden files that are still being written: the clean-up passes them by. Each hold
// is released once.
struct PendingNames {
    std::mutex mutex;
    std::multiset<std::filesystem::path> names;
};
PendingNames& pending_names() {
    static PendingNames names;
    return names;
}
void hold_name(const std::filesystem::path& name) {
    std::lock_guard lock(pending_names().mutex);
    pending_names().names.insert(name);
}
void release_name(const std::filesystem::path& name) {
    std::lock_guard lock(pending_names().mutex);
    auto& names = pending_names().names;
    if (auto held = names.find(name); held != names.end())
        names.erase(held);
}
bool is_held(const std::filesystem::path& name) {
    std::lock_guard lock(pending_names().mutex);
    return pending_names().names.contains(name);
}

// A new file for target's next content, in target's folder. Where the file system offers it, the file has no
// name until it is whole (O_TMPFILE): a crash while it is written leaves nothing behind. Elsewhere it is a hidden
// file beside target (beside_name).
struct PendingFile {
    std::filesystem::path target;
    std::filesystem::path path; // the hidden name while it has one
    UniqueFd fd;
    PendingFile(const PendingFile&) = delete;
    PendingFile(PendingFile&& other) noexcept
        : target(std::move(other.target)), path(std::exchange(other.path, {})), fd(std::move(other.fd)) {}
    // A hidden name is held (hold_name) before the file is made under it.
    PendingFile(std::filesystem::path for_target, std::filesystem::path name, UniqueFd file)
        : target(std::move(for_target)), path(std::move(name)), fd(std::move(file)) {}
    // Gone unless it was renamed into place.
    ~PendingFile() { forget_name(true); }
    void forget_name(bool remove) {
        if (path.empty())
            return;
        if (remove)
            ::unlink(path.c_str());
        release_name(path);
        path.clear();
    }
    bool unnamed() const { return path.empty(); }
};

// An unnamed file is given a name through the process's own view of its descriptors.
bool can_name_unnamed_files() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// The system's error code of a refusal is left in *refusal.
Result<PendingFile> create_pending(const std::filesystem::path& target, mode_t mode, int* refusal = nullptr) {
    if (can_name_unnamed_files()) {
        UniqueFd fd(::open(folder_of(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd)
            return PendingFile(target, {}, std::move(fd));
        // Not offered by this file system (or this kernel): the hidden file beside does the same, with a name.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
            const int code = errno;
            if (refusal)
                *refusal = code;
            return fail(system_error_text(code));
        }
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path pending = beside_name(target);
        hold_name(pending);
        UniqueFd fd(::open(pending.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (fd)
            return PendingFile(target, std::move(pending), std::move(fd));
        const int code = errno;
        release_name(pending);
        if (code != EEXIST) {
            if (refusal)
                *refusal = code;
            return fail(system_error_text(code));
        }
    }
    return fail(system_error_text(EEXIST));
}

// Gives an unnamed file the name at path, never over an existing entry (EEXIST). Answers 0 or the error code.
int link_unnamed(const PendingFile& pending, const std::filesystem::path& path) {
    const std::string own = "/proc/self/fd/" + std::to_string(pending.fd.get());
    return ::linkat(AT_FDCWD, own.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// An unnamed file gets a hidden name beside its target, from which it is renamed over the target at once.
// Answers 0 or the error code.
int name_beside(PendingFile& pending) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = beside_name(pending.target);
        hold_name(name);
        const int code = link_unnamed(pending, name);
        if (code == 0) {
            pending.path = std::move(name);
            return 0;
        }
        release_name(name);
        if (code != EEXIST)
            return code;
    }
    return EEXIST;
}

Result<void> write_all_at(int fd, std::string_view bytes, off_t offset = 0) {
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

// The rename is on the disk once the folder is: a failure here is not the write's.
void flush_folder(const std::filesystem::path& target) {
    UniqueFd fd(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        (void)::fsync(fd.get());
}

// The new file, whole and on the disk, takes target's name: over whatever holds it, or (only_if_free) only when
// nothing does. An unnamed file that takes a free name is linked there directly; one that replaces an entry is
// linked beside and renamed over it. The system's error code of a failure is left in *failed_code.
Result<void> give_target_name(PendingFile& pending, bool only_if_free, int* failed_code = nullptr) {
    int code = 0;
    if (::fsync(pending.fd.get()) != 0)
        code = errno;
    else if (pending.unnamed())
        code = only_if_free ? link_unnamed(pending, pending.target) : name_beside(pending);
    if (code == 0 && pending.unnamed())
        return {}; // linked at its free name
    if (code == 0 && ::close(pending.fd.release()) != 0)
        code = errno;
    if (code == 0 && only_if_free) {
        if (auto named = rename_no_replace(pending.path, pending.target); !named)
            return named;
    } else if (code == 0 && std::rename(pending.path.c_str(), pending.target.c_str()) != 0) {
        code = errno;
    }
    if (code != 0) {
        if (failed_code)
            *failed_code = code;
        return fail(system_error_text(code));
    }
    pending.forget_name(false);
    return {};
}

// How a new file takes its name: over whatever holds it, or only when nothing does.
enum class Naming { OverAnything, OnlyIfFree };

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
    auto pending = create_pending(target, 0600, &refusal);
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
    // A folder with the sticky bit lets only the file's owner replace it.
    int code = 0;
    if (auto named = give_target_name(*pending, false, &code); !named)
        return {code == EPERM || code == EACCES ? Replaced::CannotReplace : Replaced::Failed, named.error()};
    flush_folder(target);
    return {Replaced::Done, {}};
}

// A whole copy of an open file's content, named after target in copies (made when missing, never through a
// link), on the disk before the answer. Answers the copy's path.
Result<std::filesystem::path> keep_old_copy(int from, const std::filesystem::path& target,
                                            const std::filesystem::path& copies) {
    if (::mkdir(copies.c_str(), 0700) != 0 && errno != EEXIST)
        return fail(system_error_text(errno));
    UniqueFd folder(::open(copies.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        return fail(system_error_text(errno));
    std::string name = target.filename().native();
    if (name.size() > max_kept_name_bytes)
        name.resize(max_kept_name_bytes);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string copy_name = name + "." + random_suffix();
        UniqueFd copy(::openat(folder.get(), copy_name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                               0600));
        if (!copy && errno == EEXIST)
            continue;
        if (!copy)
            return fail(system_error_text(errno));
        const std::filesystem::path copy_path = copies / copy_name;
        const auto dropped = [&](std::string error) {
            ::unlinkat(folder.get(), copy_name.c_str(), 0);
            return fail(std::move(error));
        };
        char buffer[1 << 16];
        for (off_t offset = 0;;) {
            const ssize_t count = ::pread(from, buffer, sizeof buffer, offset);
            if (count < 0 && errno == EINTR)
                continue;
            if (count < 0)
                return dropped(system_error_text(errno));
            if (count == 0)
                break;
            if (auto written = write_all_at(copy.get(), {buffer, static_cast<std::size_t>(count)}, offset); !written)
                return dropped(written.error());
            offset += count;
        }
        if (::fsync(copy.get()) != 0 || ::fsync(folder.get()) != 0)
            return dropped(system_error_text(errno));
        return copy_path;
    }
    return fail(system_error_text(EEXIST));
}

// Writes into the file itself. The room for the new size is taken before the first byte changes: a full disk
// refuses then, with the old content whole. A filesystem that cannot reserve room is written without. With a
// folder for copies, a whole copy of the old content is kept there until the new content is on the disk.
Result<void> write_in_place(const std::filesystem::path& target, std::string_view bytes,
                            const std::filesystem::path& old_copies) {
    auto file = open_regular_file(target, old_copies.empty() ? O_WRONLY : O_RDWR);
    if (!file)
        return fail(std::move(file.error()));
    const int fd = file->fd.get();
    if (!bytes.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return system_failure();
    std::filesystem::path copy;
    if (!old_copies.empty()) {
        auto kept = keep_old_copy(fd, target, old_copies);
        if (!kept)
            return fail("no copy of the old content could be kept in " + old_copies.string() + ": " + kept.error());
        copy = std::move(*kept);
    }
    // From here a failure may leave the file cut or mixed: the copy stays, and the error says where it is.
    const auto failed = [&](std::string error) {
        if (!copy.empty())
            error += "; the old content is kept in " + copy.string();
        return fail(std::move(error));
    };
    if (auto written = write_all_at(fd, bytes); !written)
        return failed(written.error());
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        return failed(system_error_text(errno));
    if (!copy.empty())
        ::unlink(copy.c_str());
    if (::close(file->fd.release()) != 0)
        return system_failure();
    return {};
}

// A new file beside target renamed to target's name: over whatever is there (nothing, a link, another file), or
// only when nothing is.
Result<void> write_beside_and_rename(const std::filesystem::path& target, std::string_view bytes, mode_t mode,
                                     Naming naming = Naming::OverAnything) {
    auto pending = create_pending(target, mode);
    if (!pending)
        return fail(pending.error());
    if (auto written = write_all_at(pending->fd.get(), bytes); !written)
        return written;
    if (auto named = give_target_name(*pending, naming == Naming::OnlyIfFree); !named)
        return named;
    flush_folder(target);
    return {};
}

} // namespace

std::size_t remove_save_leftovers(const std::filesystem::path& path) {
    const std::filesystem::path target = final_target(path).value_or(path);
    std::string prefix = target.filename().native();
    if (prefix.empty())
        return 0;
    if (prefix.size() > max_kept_name_bytes)
        prefix.resize(max_kept_name_bytes);
    prefix = "." + prefix + ".";
    const auto ours = [&](std::string_view name) {
        if (name.size() != prefix.size() + 8 || !name.starts_with(prefix))
            return false;
        for (char c : name.substr(prefix.size()))
            if (!std::isalnum(static_cast<unsigned char>(c)))
                return false;
        return true;
    };
    UniqueFd folder(::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return 0;
    DIR* listing = ::fdopendir(::dup(folder.get()));
    if (!listing)
        return 0;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(listing))
        if (ours(entry->d_name))
            found.emplace_back(entry->d_name);
    ::closedir(listing);
    std::size_t removed = 0;
    for (const auto& name : found) {
        struct stat status {};
        if (is_held(folder_of(target) / name) ||
            ::fstatat(folder.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        if (::unlinkat(folder.get(), name.c_str(), 0) == 0)
            ++removed;
    }
    return removed;
}

namespace {

Result<void> save_file(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode,
                       const std::filesystem::path& old_copies) {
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
    return write_in_place(*target, bytes, old_copies);
}

} // namespace

Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode,
                                   const std::filesystem::path& old_copies) {
    const UnfinishedWrite unfinished;
    auto saved = save_file(path, bytes, new_file_mode, old_copies);
    if (saved)
        remove_save_leftovers(path);
    return saved;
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
