#pragma once
// Paths and byte strings as UTF-8 text for answers, events and messages.
#include <filesystem>
#include <string>
#include <string_view>

namespace larkspur::tools {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every invalid UTF-8 sequence replaced by U+FFFD.
std::string utf8_with_replacement(std::string_view bytes);

// A path as text, with the parts that are not valid UTF-8 replaced.
inline std::string path_text(const std::filesystem::path& path) {
    return utf8_with_replacement(path.native());
}

} // namespace larkspur::tools
