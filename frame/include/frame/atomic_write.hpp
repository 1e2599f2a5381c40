#pragma once
// Replacing a file whole: a reader, or the next start after a crash, sees the old content or the new one,
// never a mix.
#include <frame/result.hpp>
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace frame {

// Writes bytes to a new file beside the target, flushes it to the disk, and renames it over the target.
// - A symbolic link at path is followed to its final target, which is replaced; the link stays as it is.
// - A target that exists keeps its permission bits (and, where allowed, its owner); a new file gets
//   new_file_mode, masked by the umask.
// - The folder must exist: a missing folder is an error and nothing is created.
// - On any failure the old file stays whole and the new one is removed.
// Errors are the system's text of the call that failed ("... (os error N)"), or "failed to write whole
// buffer" when the disk takes no more bytes without saying why.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   mode_t new_file_mode = 0666);

} // namespace frame
