#pragma once
// Opening and reading files that a path names, where the path may name anything: only a regular file is ever
// read or written. A named pipe, a device or a socket is refused without waiting on it; a file that grows while
// it is read is read up to the size it had when it was opened.
#include <frame/result.hpp>
#include <frame/unique_fd.hpp>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace frame {

struct OpenRegularFile {
    UniqueFd fd;
    struct stat status {};
};

// Opens path (links followed) with flags (O_RDONLY, O_WRONLY, O_CREAT, ...; the open never blocks and never
// makes a terminal the controlling one) and refuses anything but a regular file: a folder with the system's
// "Is a directory (os error 21)", anything else with not_regular_file_text.
Result<OpenRegularFile> open_regular_file(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// As open_regular_file, but a symbolic link at path's last name is never followed: it is refused with
// "<path> is a symbolic link: it is not followed". For the program's own files, which a link must not lead
// elsewhere.
Result<OpenRegularFile> open_regular_file_itself(const std::filesystem::path& path, int flags, mode_t mode = 0666);

// The text for a path that names neither a regular file nor a folder (its kind named):
// "not a regular file: <path> is a named pipe".
std::string not_regular_file_text(const std::filesystem::path& path, mode_t kind);

// Reads an open regular file from its current position up to the size it had when it was opened.
Result<std::string> read_up_to_size(const OpenRegularFile& file);

// open_regular_file for reading, then read_up_to_size.
Result<std::string> read_regular_file(const std::filesystem::path& path);

} // namespace frame
