/*
 * Chooses a per-user folder, under XDG_RUNTIME_DIR when that is absolute, otherwise a uid-suffixed
 * fallback. It creates the folder or checks an existing one: a real folder, owned by this user,
 * with no group or other access.
 */
#include "runtime_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace frame::posix {

namespace {

Result<void> ensure_private_folder(const std::string& path) {
    // EEXIST falls through, so an existing folder is checked exactly like a newly made one.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create the folder " + path + ": " + system_error_text(errno));
    struct stat status {};
    // lstat rather than stat, so a symbolic link at the name is seen instead of followed.
    if (::lstat(path.c_str(), &status) != 0)
        return fail("cannot read the folder " + path + ": " + system_error_text(errno));
    if (S_ISLNK(status.st_mode))
        return fail("refusing to use " + path + ": it is a symbolic link, not a folder");
    if (!S_ISDIR(status.st_mode))
        return fail("refusing to use " + path + ": it is not a folder");
    if (status.st_uid != ::getuid())
        return fail("refusing to use the folder " + path + ": it belongs to user " +
                    std::to_string(status.st_uid));
    // Any group or other bit refuses the folder; mode 0755, for example, is reported as "0755".
    if ((status.st_mode & 077) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        return fail("refusing to use the folder " + path + ": other users have access to it (mode " + mode +
                    ")");
    }
    return {};
}

} // namespace

Result<std::string> private_runtime_folder(const char* xdg_runtime_dir, const std::string& folder_name,
                                           const std::string& fallback_prefix) {
    // The name must be one path component, because it is joined under the runtime folder.
    if (folder_name.empty() || folder_name.find('/') != std::string::npos || folder_name == "." ||
        folder_name == "..")
        return fail("the runtime folder name \"" + folder_name + "\" cannot name a folder");
    std::string folder;
    // An empty or relative XDG value is ignored. For uid 1000 and name "app", the fallback is
    // "/tmp/app-1000". A fallback prefix such as "/run/x" gives "/run/x-1000" and leaves
    // folder_name unused.
    if (xdg_runtime_dir != nullptr && xdg_runtime_dir[0] == '/')
        folder = std::string(xdg_runtime_dir) + "/" + folder_name;
    else
        folder = (fallback_prefix.empty() ? "/tmp/" + folder_name : fallback_prefix) + "-" +
                 std::to_string(::getuid());
    if (Result<void> ready = ensure_private_folder(folder); !ready)
        return fail(std::move(ready.error()));
    return folder;
}

} // namespace frame::posix
