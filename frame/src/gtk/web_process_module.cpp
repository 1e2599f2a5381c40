#include "web_process_module.hpp"
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <frame/atomic_write.hpp>
#include <frame/embedded_files.hpp>
#include <frame/trace.hpp>
#include <frame/unique_fd.hpp>
#include <span>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

// The built module, embedded at build time: one file, "/allocator_tuning.so".
std::span<const frame::EmbeddedFile> frame_web_process_module();

namespace frame {
namespace {

constexpr const char* module_name = "allocator_tuning.so";

std::string mode_text(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// A folder the web processes may take code from: a real folder (not a link), the user's own, that no one else
// may write. Checked on the open folder itself, so what is checked is what is used.
Result<void> trusted_folder(int fd, const std::filesystem::path& path) {
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return fail("cannot read " + path.string() + ": " + system_error_text(errno));
    if (!S_ISDIR(status.st_mode))
        return fail(path.string() + " is not a folder");
    if (status.st_uid != ::geteuid())
        return fail(path.string() + " belongs to user " + std::to_string(status.st_uid));
    if ((status.st_mode & 022) != 0)
        return fail("other users may write " + path.string() + " (mode " + mode_text(status.st_mode) + ")");
    return {};
}

// The module folder, opened without following a link at its name, made (0700) when missing.
Result<UniqueFd> open_module_folder(const std::filesystem::path& folder) {
    UniqueFd parent(::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return fail("cannot open " + folder.parent_path().string() + ": " + system_error_text(errno));
    const std::string name = folder.filename().string();
    if (::mkdirat(parent.get(), name.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot make " + folder.string() + ": " + system_error_text(errno));
    UniqueFd opened(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!opened) {
        if (errno == ELOOP || errno == ENOTDIR)
            return fail(folder.string() + " is a link or not a folder");
        return fail("cannot open " + folder.string() + ": " + system_error_text(errno));
    }
    if (auto trusted = trusted_folder(opened.get(), folder); !trusted)
        return fail(trusted.error());
    return opened;
}

bool holds_bytes(int folder, std::string_view bytes) {
    UniqueFd file(::openat(folder, module_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!file || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        static_cast<std::size_t>(status.st_size) != bytes.size())
        return false;
    std::string content(bytes.size(), '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t count = ::read(file.get(), content.data() + filled, content.size() - filled);
        if (count <= 0)
            return false;
        filled += static_cast<std::size_t>(count);
    }
    return content == bytes;
}

// The engine loads every module of the folder: only the frame's own stays (one left by an older version goes).
// Only entries of this folder are removed, never what a link there points to.
void remove_other_modules(int folder) {
    UniqueFd listing(::dup(folder));
    DIR* entries = listing ? ::fdopendir(listing.get()) : nullptr;
    if (!entries)
        return;
    listing.release();
    while (dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name.ends_with(".so") && name != module_name)
            (void)::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace

bool module_measured_on(unsigned major, unsigned minor) {
    return major == 2 && minor == 50;
}

void load_web_process_module(WebKitWebContext* context, const std::filesystem::path& folder) {
    const unsigned major = webkit_get_major_version();
    const unsigned minor = webkit_get_minor_version();
    if (!module_measured_on(major, minor)) {
        trace_phase("web process module not loaded: engine " + std::to_string(major) + "." + std::to_string(minor) +
                    " is not one it was measured on");
        return;
    }
    const auto module = EmbeddedFiles(frame_web_process_module()).read(std::string("/") + module_name);
    if (!module)
        return;
    const std::string_view bytes(reinterpret_cast<const char*>(module->data()), module->size());
    auto opened = open_module_folder(folder);
    if (!opened) {
        trace_phase("web process module not loaded: " + opened.error());
        return;
    }
    if (!holds_bytes(opened->get(), bytes)) {
        // Beside and renamed over: a link put at the module's name is replaced, never written through.
        if (auto written = replace_file_at(folder / module_name, bytes, 0600); !written) {
            trace_phase("web process module not loaded: " + written.error());
            return;
        }
    }
    remove_other_modules(opened->get());
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
    trace_phase("web process module loaded from " + folder.string());
}

} // namespace frame
