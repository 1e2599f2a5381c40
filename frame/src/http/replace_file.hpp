#pragma once
// Writes a file whole or not at all: the text goes to a temporary file beside it (mode 0600), is flushed to
// the disk and renamed into place, so a crash mid-write leaves the old file.
#include <frame/result.hpp>

#include <filesystem>
#include <string_view>

namespace frame {

Result<void> replace_file(const std::filesystem::path& path, std::string_view text);

} // namespace frame
