#pragma once
// Files a download writes: created or emptied, written whole, closed on every path.
#include <frame/result.hpp>
#include <frame/unique_fd.hpp>

#include <filesystem>
#include <span>
#include <sys/types.h>

namespace larkspur::downloads {

class OutputFile {
  public:
    // Creates the file, or empties it when it exists. The mode is masked by the umask. A link at path is never
    // followed (refused, as is anything but a regular file).
    static frame::Result<OutputFile> create(const std::filesystem::path& path, mode_t mode);


    frame::Result<void> write_all(std::span<const char> bytes);
    // Appends the whole content of the regular file at path (kernel copy where the file system allows it); a link
    // there is refused.
    frame::Result<void> append_file(const std::filesystem::path& path);

  private:
    explicit OutputFile(frame::UniqueFd descriptor) : m_descriptor(std::move(descriptor)) {}
    frame::UniqueFd m_descriptor;
};

// Something exists at the path: its metadata can be read, links followed. Folders count.
bool path_exists(const std::filesystem::path& path);

// Removes a file; a failure is ignored.
void remove_file_quietly(const std::filesystem::path& path);

// Opens an existing file for writing, without creating or emptying it, and closes it again: fails for the
// program file of a running process (ETXTBSY), for a folder, and for a named pipe without a reader (it never
// waits).
frame::Result<void> test_writable(const std::filesystem::path& path);

} // namespace larkspur::downloads
