#pragma once
// ASCII text helpers of the HTTP facility: header names, schemes and attributes compare without letter case.
#include <string>
#include <string_view>

namespace frame {

std::string ascii_lower(std::string_view text);
bool equal_ignoring_case(std::string_view a, std::string_view b);
// Without spaces, tabs and line ends at both ends.
std::string_view trim_blanks(std::string_view text);

} // namespace frame
