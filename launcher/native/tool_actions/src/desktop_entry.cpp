/*
 * Builds the text of a desktop entry that starts one tool: desktop_entry_text writes the fixed
 * keys, passing the name and working folder through escape_desktop_entry_value, and the program
 * path through desktop_entry_exec, which quotes the path and then escapes that quoted text once
 * more as a string value.
 */
#include "desktop_entry.hpp"
#include <frame/utf8.hpp>


namespace larkspur::tools {

std::string escape_desktop_entry_value(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    // Stays true only while every character so far was a blank, so only the run of blanks at the
    // start becomes \s; for example "  a b" gives "\s\sa b".
    bool leading = true;
    for (const char character : text) {
        switch (character) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case ' ':
            escaped += leading ? "\\s" : " ";
            break;
        default:
            escaped += character;
            break;
        }
        leading = leading && character == ' ';
    }
    return escaped;
}

std::string desktop_entry_exec(std::string_view program) {
    std::string quoted = "\"";
    for (const char character : program) {
        switch (character) {
        case '"':
        case '`':
        case '$':
        case '\\':
            quoted += '\\';
            quoted += character;
            break;
        case '%':
            quoted += "%%";
            break;
        default:
            quoted += character;
            break;
        }
    }
    quoted += '"';
    // The backslashes added for quoting are doubled here, so the path a"b becomes "a\"b" and then
    // "a\\"b" in the file.
    return escape_desktop_entry_value(quoted);
}

std::string desktop_entry_text(std::string_view name, const std::filesystem::path& program,
                               const std::filesystem::path& working_folder) {
    std::string text = "[Desktop Entry]\n";
    text += "Type=Application\n";
    text += "Name=" + escape_desktop_entry_value(name) + "\n";
    text += "Exec=" + desktop_entry_exec(frame::path_text(program)) + "\n";
    text += "Path=" + escape_desktop_entry_value(frame::path_text(working_folder)) + "\n";
    text += "Terminal=false\n";
    return text;
}

} // namespace larkspur::tools
