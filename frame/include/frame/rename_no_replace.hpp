#pragma once
// Giving a file or folder a new name that nothing else holds: the rename itself refuses an existing entry, so a
// file that appears at the new name a moment before is never replaced.
#include <filesystem>
#include <frame/result.hpp>

namespace frame {

// Renames from to to unless an entry (a file, a folder, a link, even a dangling one) exists at to: "File exists
// (os error 17)". On a filesystem without the no-replace rename a file gets its new name as a second link and
// loses the old one; a folder is moved onto an empty folder made for it. Errors are the system's text.
Result<void> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace frame
