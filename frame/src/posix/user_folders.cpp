#include <frame/user_folders.hpp>

#include <cstdlib>
#include <pwd.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace frame {

std::optional<std::filesystem::path> home_folder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/')
        return std::filesystem::path(home);
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr || found->pw_dir[0] != '/')
        return std::nullopt;
    return std::filesystem::path(found->pw_dir);
}

std::optional<std::filesystem::path> xdg_folder(const char* variable, std::string_view fallback_under_home) {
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

Result<std::filesystem::path> executable_path() {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return fail(system_error_text(error.value()));
    return path;
}

} // namespace frame
