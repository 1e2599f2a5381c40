#pragma once
// Where things are for this user and this program: the home folder, the XDG base folders, the program's data
// folder and the program's own executable.
#include <frame/result.hpp>
#include <filesystem>
#include <optional>
#include <string_view>

namespace frame {

// $HOME when it is an absolute path, else the home folder of the account's entry; nothing when neither is
// known.
std::optional<std::filesystem::path> home_folder();

// An XDG base folder: the variable when it holds an absolute path, else <home>/<fallback_under_home>
// ("XDG_DATA_HOME", ".local/share"); nothing without a home folder.
std::optional<std::filesystem::path> xdg_folder(const char* variable, std::string_view fallback_under_home);

// The program's public data folder, named by its identifier: $XDG_DATA_HOME/<identifier> (by default
// ~/.local/share/<identifier>). It holds the web view's data and whatever the program's facilities keep
// (the API tester's cookie jar). Not created here.
std::filesystem::path program_data_folder(std::string_view identifier);

// The user's download folder: XDG_DOWNLOAD_DIR of $XDG_CONFIG_HOME/user-dirs.dirs, else <home>/Downloads;
// nothing without a home folder. Not created here.
std::optional<std::filesystem::path> download_folder();

// The folder a user-dirs.dirs text gives for name ("XDG_DOWNLOAD_DIR"): "$HOME/..." or an absolute path, the
// last line for the name counting; nothing when the name is missing or names the home folder itself.
std::optional<std::filesystem::path> user_folder_from_dirs_file(std::string_view text, std::string_view name,
                                                             const std::filesystem::path& home);

// The running program's path as the system reports it (/proc/self/exe, links not resolved further); the
// system's error text when it cannot be read. Read afresh at every call.
Result<std::filesystem::path> executable_path();

} // namespace frame
