#pragma once
// The text of a desktop entry that starts one tool, escaped and quoted as desktop entries require.
#include <filesystem>
#include <string>
#include <string_view>

namespace larkspur::tools {

// A value of type string or localestring: backslash, newline, tab and carriage return as escapes, leading
// blanks as \s.
std::string escape_desktop_entry_value(std::string_view text);

// The Exec value that runs program with no arguments: the path in double quotes with " ` $ \ escaped, %
// doubled, then escaped as a string value.
std::string desktop_entry_exec(std::string_view program);

// [Desktop Entry] with Type, Name, Exec, Path and Terminal.
std::string desktop_entry_text(std::string_view name, const std::filesystem::path& program,
                               const std::filesystem::path& working_folder);

} // namespace larkspur::tools
