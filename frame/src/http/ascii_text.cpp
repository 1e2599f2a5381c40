/*
 * Lowercases, compares and trims text byte by byte with the <cctype> functions, which act per the
 * current C locale.
 */
#include "ascii_text.hpp"

#include <algorithm>
#include <cctype>

namespace frame {

std::string ascii_lower(std::string_view text) {
    std::string lower(text);
    // Each byte goes through unsigned char first, because tolower on a negative char value is
    // undefined.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    // std::ranges::equal also compares lengths, so "ab" and "AbC" differ.
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::string_view trim_blanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

} // namespace frame
