#include "path_resolver.hpp"
#include <cstdlib>
#include <filesystem>

namespace frame {
namespace {

std::string home_folder() {
    const char* home = std::getenv("HOME");
    return home && *home ? home : "/";
}

// An XDG variable when it holds an absolute path, else home + fallback.
std::string xdg_folder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/')
        return value;
    return home_folder() + "/" + fallback;
}

std::string executable_folder() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return executable.parent_path().string();
}

} // namespace

std::string program_data_folder(const Identity& identity) {
    return xdg_folder("XDG_DATA_HOME", ".local/share") + "/" + identity.identifier;
}

Result<std::string> resolve_directory(std::string_view name, const Identity& identity) {
    if (name == "AppData" || name == "AppLocalData")
        return program_data_folder(identity);
    if (name == "AppConfig")
        return xdg_folder("XDG_CONFIG_HOME", ".config") + "/" + identity.identifier;
    if (name == "AppCache")
        return xdg_folder("XDG_CACHE_HOME", ".cache") + "/" + identity.identifier;
    if (name == "AppLog")
        return xdg_folder("XDG_STATE_HOME", ".local/state") + "/" + identity.identifier + "/logs";
    if (name == "Home")
        return home_folder();
    if (name == "Data" || name == "LocalData")
        return xdg_folder("XDG_DATA_HOME", ".local/share");
    if (name == "Config")
        return xdg_folder("XDG_CONFIG_HOME", ".config");
    if (name == "Cache")
        return xdg_folder("XDG_CACHE_HOME", ".cache");
    if (name == "Temp") {
        const char* temporary = std::getenv("TMPDIR");
        return std::string(temporary && temporary[0] == '/' ? temporary : "/tmp");
    }
    if (name == "Resource" || name == "Executable")
        return executable_folder();
    if (name == "Desktop")
        return home_folder() + "/Desktop";
    if (name == "Document")
        return home_folder() + "/Documents";
    if (name == "Download")
        return home_folder() + "/Downloads";
    if (name == "Picture")
        return home_folder() + "/Pictures";
    if (name == "Audio")
        return home_folder() + "/Music";
    if (name == "Video")
        return home_folder() + "/Videos";
    return fail("unknown base directory " + std::string(name));
}

} // namespace frame
