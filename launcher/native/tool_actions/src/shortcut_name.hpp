#pragma once
// The file name a shortcut gets from the name the user typed.
#include <string>
#include <string_view>

namespace larkspur::tools {

// Each of " * / : < > ? \ | and NUL becomes "_"; white space at both ends goes, then full stops at the end
// (white space that this uncovers stays); an empty result becomes "LarkspurTool".
std::string sanitise_shortcut_name(std::string_view name);

} // namespace larkspur::tools
