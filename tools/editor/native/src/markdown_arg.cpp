/*
 * Picks the first argument after the program path that names an existing regular file ending in
 * .md or .markdown, in any letter case. extension_of isolates the suffix of the last component.
 * absolute_against joins a relative argument to the given working folder and drops "." and empty
 * components. is_regular_file checks the result with stat, and the chosen path is returned as
 * UTF-8 with replacement.
 */
#include "editor.hpp"
#include <frame/utf8.hpp>
#include <sys/stat.h>

namespace larkspur::editor {
namespace {

// The part of the last path component after its last "."; a component whose only "." leads it (".md") and
// the component ".." have none.
std::string_view extension_of(std::string_view argument) {
    // With no slash, npos + 1 wraps to 0 and the whole argument is the name; "docs/a.md" gives
    // "a.md".
    std::string_view name = argument.substr(argument.find_last_of('/') + 1);
    std::size_t dot = name.rfind('.');
    // ".." needs its own check: its last dot is at index 1, so the dot == 0 test misses it.
    if (dot == std::string_view::npos || dot == 0 || name == "..")
        return {};
    return name.substr(dot + 1);
}

// Only ASCII capitals are folded, so lower must already be lowercase; an empty extension fails on
// size against "md".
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
    // stat follows links: a link to a regular file passes, and a dangling link fails.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

std::optional<std::string> absolute_against(std::string_view path, std::string_view folder) {
    std::string joined;
    if (path.starts_with('/'))
        joined = path;
    else if (folder.starts_with('/'))
        joined = std::string(folder) + "/" + std::string(path);
    else
        return std::nullopt;
    // "." components and repeated slashes name nothing: dropping them never changes the file. ".." stays, since
    // a link before it decides where it leads.
    std::string cleaned;
    std::size_t start = 0;
    while (start < joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos)
            end = joined.size();
        // Example: "/home/x/.//sub/../f.md" splits into "", "home", "x", ".", "", "sub", "..",
        // "f.md" and is rebuilt as "/home/x/sub/../f.md".
        std::string_view component(joined.data() + start, end - start);
        if (!component.empty() && component != ".") {
            cleaned += '/';
            cleaned += component;
        }
        start = end + 1;
    }
    // "/" or "//" leave no component, so the root is put back explicitly.
    if (cleaned.empty())
        cleaned = "/";
    return cleaned;
}

std::optional<std::string> find_markdown_arg(std::span<const std::string> args, std::string_view working_folder) {
    // Index 1 skips the program path; an empty or one-element list returns nullopt at once.
    for (std::size_t index = 1; index < args.size(); ++index) {
        std::string_view extension = extension_of(args[index]);
        if (!equals_ascii_case_insensitive(extension, "md") && !equals_ascii_case_insensitive(extension, "markdown"))
            continue;
        auto absolute = absolute_against(args[index], working_folder);
        if (absolute && is_regular_file(*absolute))
            return frame::utf8_with_replacement(*absolute);
    }
    return std::nullopt;
}

} // namespace larkspur::editor
