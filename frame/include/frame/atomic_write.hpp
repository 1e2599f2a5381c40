#pragma once
// Saving a file whole: a reader, or the next start after a crash, sees the old content or the new one, never a
// mix, wherever the file can be replaced; where it cannot, the file is written in place without risking the old
// content on a full disk.
#include <frame/result.hpp>
#include <filesystem>
#include <string_view>
#include <sys/types.h>

namespace frame {

// Saves bytes as the file at path.
// - A symbolic link at path is followed to its final target, which is saved; the link stays as it is.
// - Only a regular file is written: a folder, a named pipe or a device is refused. A file that the user may not
//   write is refused with the system's text ("Permission denied (os error 13)").
// - A file that can be replaced (its folder is writable, it has one name, its owner and group can be kept) is
//   written beside and renamed over: the new file is flushed to the disk first.
// - Otherwise (a folder the user may not write, a file with several hard links, another's file) it is written in
//   place: the room for the new size is reserved first, so that a full disk refuses before the old content is
//   touched; then the bytes are written, the file is cut to their size and flushed. With a folder old_copies, a
//   whole copy of the old content is kept there first (the folder made when missing; a link there refused) and
//   removed once the new content is on the disk: a crash meanwhile leaves it there. A copy that cannot be kept
//   refuses the save, the file untouched.
// - An existing file keeps its owner, group and permission bits in every case; a new file gets new_file_mode,
//   masked by the umask.
// - A size over the process's file-size limit is refused before anything is written: "File too large (os error
//   27)".
// - The folder must exist: a missing folder is an error and nothing is created.
// - The new content has no name until it is whole (an unnamed file, where the file system offers one; else a
//   hidden file beside it): a crash while it is written leaves nothing beside the file but, without unnamed
//   files, that hidden file, which remove_save_leftovers clears; a successful save calls it.
// - On any failure the old file stays whole and no temporary file is left.
// Errors are the system's text of the call that failed ("... (os error N)"), or "failed to write whole
// buffer" when the disk takes no more bytes without saying why.
Result<void> write_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                   mode_t new_file_mode = 0666, const std::filesystem::path& old_copies = {});

// Removes what a save cut short by a crash left beside the file at path (a link followed to its final target):
// the hidden files "." + its name + "." + 8 letters or digits that saves name while they write, where the file
// system offers no unnamed file. Only regular files of the user running the program, of exactly that pattern and
// not being written by this process are removed; anything else is left as it is. Answers how many went.
std::size_t remove_save_leftovers(const std::filesystem::path& path);

// Saves bytes as the file named path itself, never following a link: always written beside and renamed over
// (a symbolic link or any other entry that is not a folder at path is replaced, nothing it points to is
// touched). For the program's own files. A new file gets new_file_mode, masked by the umask.
Result<void> replace_file_at(const std::filesystem::path& path, std::string_view bytes, mode_t new_file_mode);

// Saves bytes as a new file at path, never replacing anything there: written beside, flushed, then given its name
// by a rename that refuses any entry at path (a file, a folder, a link, even a dangling one) with "File exists (os
// error 17)". The file appears whole or not at all, and a file that appears at path while the bytes are written
// is left as it is. The folder must exist. A new file gets new_file_mode, masked by the umask. On any failure no
// temporary file is left.
Result<void> create_file_atomically(const std::filesystem::path& path, std::string_view bytes,
                                    mode_t new_file_mode = 0666);

} // namespace frame
