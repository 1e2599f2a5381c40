/*
 * Turns the name the user typed into a shortcut file name: forbidden characters are replaced byte
 * by byte, then the white space listed in WHITE_SPACE is trimmed from both ends and full stops
 * from the end, with a fixed name when nothing is left.
 */
#include "shortcut_name.hpp"

#include <array>

namespace larkspur::tools {
namespace {

// White space as Unicode defines it, in UTF-8.
constexpr std::array<std::string_view, 25> WHITE_SPACE{
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

// Strips at most one space per call; the caller loops until it gets 0, so a run of mixed spaces
// goes entirely.
std::size_t leading_space_length(std::string_view text) {
    for (std::string_view space : WHITE_SPACE) {
        if (text.starts_with(space)) {
            return space.size();
        }
    }
    return 0;
}

std::size_t trailing_space_length(std::string_view text) {
    for (std::string_view space : WHITE_SPACE) {
        if (text.ends_with(space)) {
            return space.size();
        }
    }
    return 0;
}

} // namespace

std::string sanitise_shortcut_name(std::string_view name) {
    std::string replaced(name);
    // Every byte of a multi-byte UTF-8 character is 0x80 or above, so it never matches these ASCII
    // cases and passes unchanged.
    for (char& character : replaced) {
        switch (character) {
        case '"':
        case '*':
        case '/':
        case ':':
        case '<':
        case '>':
        case '?':
        case '\\':
        case '|':
        case '\0': // a name from JSON may hold it; no file name can
            character = '_';
            break;
        default:
            break;
        }
    }
    std::string_view trimmed = replaced;
    while (const std::size_t length = leading_space_length(trimmed)) {
        trimmed.remove_prefix(length);
    }
    while (const std::size_t length = trailing_space_length(trimmed)) {
        trimmed.remove_suffix(length);
    }
    // Full stops go after the spaces, so "a . " first loses its trailing blank, then the dot, and
    // keeps the blank between them: "a ".
    while (trimmed.ends_with('.')) {
        trimmed.remove_suffix(1);
    }
    return trimmed.empty() ? std::string("LarkspurTool") : std::string(trimmed);
}

} // namespace larkspur::tools
