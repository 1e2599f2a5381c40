/*
 * Finds the user's folders and the running executable on POSIX systems. home_folder uses HOME when
 * it is absolute and otherwise the password database. xdg_folder takes an absolute environment
 * variable or else a path under that home, and program_data_folder and download_folder build on
 * it. download_folder reads user-dirs.dirs from the config folder through
 * user_folder_from_dirs_file and falls back to Downloads under home.
 */
#include <frame/user_folders.hpp>

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace frame {

std::optional<std::filesystem::path> home_folder() {
    // Only an absolute HOME is taken; an empty or relative value falls through to the password
    // entry.
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home);
    passwd entry{};
    passwd* found = nullptr;
    // A fixed 16384-byte buffer: if the entry does not fit, getpwuid_r returns nonzero and the
    // result is nullopt.
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> xdg_folder(const char* variable, std::string_view fallback_under_home) {
    // Empty or relative values are ignored in favour of the folder under home.
    if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/')
        return std::filesystem::path(value);
    auto home = home_folder();
    if (!home)
        return std::nullopt;
    return *home / fallback_under_home;
}

std::filesystem::path program_data_folder(std::string_view identifier) {
    // Without any home the data lands under the root's fallback, where creating it fails with the system's
    // own error rather than anywhere unexpected.
    return xdg_folder("XDG_DATA_HOME", ".local/share").value_or("/.local/share") / identifier;
}

// Scans every line and overwrites found on each valid match, so the last assignment of the name
// wins. For example, with home /home/u the line XDG_DOWNLOAD_DIR="$HOME/Dl" gives /home/u/Dl.
std::optional<std::filesystem::path> user_folder_from_dirs_file(std::string_view text, std::string_view name,
                                                             const std::filesystem::path& home) {
    std::optional<std::filesystem::path> found;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? text.npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        // The name must be followed directly by =" so a longer name sharing the prefix is skipped:
        // for XDG_DOWNLOAD_DIRX the next two characters are X= and the line is skipped.
        if (!line.starts_with(name) || line.substr(name.size(), 2) != "=\"")
            continue;
        std::string_view value = line.substr(name.size() + 2);
        std::size_t close = value.find('"');
        if (close == std::string_view::npos)
            continue;
        value = value.substr(0, close);
        std::filesystem::path folder;
        if (value.starts_with("$HOME")) {
            std::string_view rest = value.substr(5);
            // "$HOME" alone or followed by a slash is accepted; a value like "$HOMEX" is skipped.
            if (!rest.empty() && rest.front() != '/')
                continue;
            // Plain string joining: home /home/u and rest /Dl give /home/u/Dl, without path
            // operator rules.
            folder = home.native() + std::string(rest);
        } else if (value.starts_with('/')) {
            folder = std::string(value);
        } else {
            continue;
        }
        // a value naming the home folder itself means "not set", as the desktop's own tools read it
        if (folder.lexically_normal() == home.lexically_normal() ||
            folder.lexically_normal() == (home / "").lexically_normal())
            continue;
        found = std::move(folder);
    }
    return found;
}

std::optional<std::filesystem::path> download_folder() {
    auto home = home_folder();
    if (!home)
        return std::nullopt;
    if (auto config = xdg_folder("XDG_CONFIG_HOME", ".config")) {
        // A missing or unreadable file reads as empty text, so nothing matches and the Downloads
        // fallback applies.
        std::ifstream file(*config / "user-dirs.dirs", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (auto folder = user_folder_from_dirs_file(text, "XDG_DOWNLOAD_DIR", *home))
            return folder;
    }
    return *home / "Downloads";
}

Result<std::filesystem::path> executable_path() {
    std::error_code error;
    // The executable's path is the target of the /proc/self/exe link; a failed read becomes a
    // failure carrying the system's error text.
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return fail(system_error_text(error.value()));
    return path;
}

} // namespace frame
