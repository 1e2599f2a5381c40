#include <frame/rename_no_replace.hpp>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace frame {

Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS)
        return fail(system_error_text(errno));
    // A filesystem without the no-replace rename: a file gets its new name as a second link, which the system
    // never lets replace an existing entry, and loses the old one; a folder is moved onto an empty folder made
    // for it, which fails when something else took the name.
    struct stat status {};
    if (::lstat(from.c_str(), &status) != 0)
        return fail(system_error_text(errno));
    if (S_ISDIR(status.st_mode)) {
        if (::mkdir(to.c_str(), 0700) != 0)
            return fail(system_error_text(errno));
        if (::rename(from.c_str(), to.c_str()) != 0) {
            const int code = errno;
            ::rmdir(to.c_str());
            return fail(system_error_text(code));
        }
        return {};
    }
    if (::link(from.c_str(), to.c_str()) != 0)
        return fail(system_error_text(errno));
    if (::unlink(from.c_str()) != 0) {
        const int code = errno;
        ::unlink(to.c_str());
        return fail(system_error_text(code));
    }
    return {};
}

} // namespace frame
