#include "editor.hpp"
#include <frame/utf8.hpp>
#include <sys/stat.h>

namespace larkspur::editor {
namespace {

// The part of the last path component after its last "."; a component whose only "." leads it (".md") and
// the component ".." have none.
std::string_view extension_of(std::string_view argument) {
    std::string_view name = argument.substr(argument.find_last_of('/') + 1);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return {};
    return name.substr(dot + 1);
}

bool equals_ascii_case_insensitive(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size())
        return false;
    for (std::size_t index = 0; index < text.size(); ++index) {
        char c = text[index];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[index])
            return false;
    }
    return true;
}

bool is_regular_file(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

std::optional<std::string> find_markdown_arg(std::span<const std::string> args) {
    for (std::size_t index = 1; index < args.size(); ++index) {
        std::string_view extension = extension_of(args[index]);
        if (!equals_ascii_case_insensitive(extension, "md") && !equals_ascii_case_insensitive(extension, "markdown"))
            continue;
        if (is_regular_file(args[index]))
            return frame::utf8_with_replacement(args[index]);
    }
    return std::nullopt;
}

} // namespace larkspur::editor
