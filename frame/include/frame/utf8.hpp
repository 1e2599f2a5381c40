#pragma once
// Byte strings and paths as UTF-8 text for answers, events and messages.
#include <filesystem>
#include <string>
#include <string_view>

namespace frame {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every ill-formed UTF-8 sequence replaced by U+FFFD, one replacement per maximal ill-formed
// subpart (overlong forms, surrogates and values past U+10FFFF count as ill-formed).
std::string utf8_with_replacement(std::string_view bytes);

// A path as text, with the parts that are not valid UTF-8 replaced.
inline std::string path_text(const std::filesystem::path& path) {
    return utf8_with_replacement(path.native());
}

} // namespace frame
