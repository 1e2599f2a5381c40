/*
 * Maps a base-directory name to a folder path. Program folders append the identity's identifier to
 * an XDG base folder, user folders hang off the home folder, and unknown names fail. Missing
 * environment, home or executable lookups fall back to fixed paths or an empty text instead of
 * failing.
 */
#include "path_resolver.hpp"
#include <cstdlib>
#include <frame/user_folders.hpp>

namespace frame {
namespace {

std::string home_text() {
    // When no home folder is known, "/" is used as the home text.
    return home_folder().value_or("/").string();
}

std::string base_folder(const char* variable, const char* fallback) {
    // When xdg_folder yields nothing, the fallback is taken under "/", so ("XDG_CONFIG_HOME",
    // ".config") gives "/.config".
    return xdg_folder(variable, fallback).value_or(std::filesystem::path("/") / fallback).string();
}

std::string executable_folder() {
    auto executable = executable_path();
    // Without a known executable path the result is an empty string, which resolve_directory
    // returns as a success.
    if (!executable)
        return {};
    return executable->parent_path().string();
}

} // namespace

Result<std::string> resolve_directory(std::string_view name, const Identity& identity) {
    if (name == "AppData" || name == "AppLocalData")
        return program_data_folder(identity.identifier).string();
    if (name == "AppConfig")
        return base_folder("XDG_CONFIG_HOME", ".config") + "/" + identity.identifier;
    if (name == "AppCache")
        return base_folder("XDG_CACHE_HOME", ".cache") + "/" + identity.identifier;
    if (name == "AppLog")
        return base_folder("XDG_STATE_HOME", ".local/state") + "/" + identity.identifier + "/logs";
    if (name == "Home")
        return home_text();
    if (name == "Data" || name == "LocalData")
        return base_folder("XDG_DATA_HOME", ".local/share");
    if (name == "Config")
        return base_folder("XDG_CONFIG_HOME", ".config");
    if (name == "Cache")
        return base_folder("XDG_CACHE_HOME", ".cache");
    if (name == "Temp") {
        // TMPDIR is used only when it is set and starts with "/"; a relative or unset value gives
        // "/tmp".
        const char* temporary = std::getenv("TMPDIR");
        return std::string(temporary && temporary[0] == '/' ? temporary : "/tmp");
    }
    // Both names resolve to the folder that holds the executable.
    if (name == "Resource" || name == "Executable")
        return executable_folder();
    if (name == "Desktop")
        return home_text() + "/Desktop";
    if (name == "Document")
        return home_text() + "/Documents";
    if (name == "Download")
        return download_folder().value_or(std::filesystem::path(home_text()) / "Downloads").string();
    if (name == "Picture")
        return home_text() + "/Pictures";
    if (name == "Audio")
        return home_text() + "/Music";
    if (name == "Video")
        return home_text() + "/Videos";
    return fail("unknown base directory " + std::string(name));
}

} // namespace frame
