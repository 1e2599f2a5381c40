#include <cerrno>
#include <climits>
#include <cstdlib>
#include <frame/path_scope.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace frame {
namespace {

namespace fs = std::filesystem;

constexpr int max_links = 40; // as the system's own limit on links in one lookup

// Appends path's components to resolved (canonical so far), following links as the system would.
Result<void> walk(fs::path& resolved, const fs::path& path, int& links) {
    // relative_path drops the root, so the walk starts from whatever resolved already holds: "/"
    // at the top, or the link's own folder when walking a link target.
    for (const auto& component : path.relative_path()) {
        const std::string& name = component.native();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            // The parent of "/" is "/" again, so ".." can never climb above the root.
            resolved = resolved.parent_path();
            continue;
        }
        fs::path next = resolved / component;
        struct stat status {};
        // A name that lstat cannot find counts as a plain entry, and later components are appended
        // to it literally.
        if (::lstat(next.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            resolved = std::move(next); // an entry or a name that does not exist yet: it leads nowhere else
            continue;
        }
        // links is shared by reference across the recursion, so the limit counts every link in the
        // whole lookup, not per level.
        if (++links > max_links)
            return fail(system_error_text(ELOOP));
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
        if (length < 0)
            return fail(system_error_text(errno));
        // readlink does not add a terminating zero, so the string is cut to the returned length.
        target.resize(static_cast<std::size_t>(length));
        fs::path link_target(target);
        if (link_target.is_absolute())
            resolved = "/";
        if (auto walked = walk(resolved, link_target, links); !walked)
            return walked;
    }
    return {};
}

// The added slash stops "/a/bc" from counting as below "/a/b". The size test excludes "/a/b/"
// itself, so "/a/b/c" (6 > 5) passes.
bool is_strictly_below(const fs::path& path, const fs::path& folder) {
    auto folder_text = folder.native();
    if (folder_text.empty())
        return false;
    if (folder_text.back() != '/')
        folder_text.push_back('/');
    return path.native().size() > folder_text.size() && path.native().starts_with(folder_text);
}

bool admits(const ScopeEntry& entry, const fs::path& resolved) {
    // The entry's folder is resolved on every check, so it follows the links as they are now. A
    // folder that cannot be resolved admits nothing.
    auto folder = resolve_path(entry.path);
    if (!folder)
        return false;
    switch (entry.reach) {
    case ScopeReach::Itself:
        return resolved == *folder;
    case ScopeReach::DirectEntries:
        // The inequality is needed because the parent of "/" is "/", which would otherwise make
        // the root its own direct entry.
        return resolved != *folder && resolved.parent_path() == *folder;
    case ScopeReach::AnyDepth:
        return is_strictly_below(resolved, *folder);
    }
    return false;
}

} // namespace

Result<fs::path> resolve_path(const fs::path& path) {
    if (!path.is_absolute())
        return fail("the path " + path.string() + " is not absolute");
    fs::path resolved = "/";
    int links = 0;
    if (auto walked = walk(resolved, path, links); !walked)
        return fail(walked.error());
    return resolved;
}

Result<ScopeEntry> scope_entry_from_pattern(std::string_view pattern,
                                            const std::map<std::string, fs::path, std::less<>>& folders) {
    ScopeEntry entry;
    std::string_view name = pattern;
    if (name.ends_with("/**")) {
        entry.reach = ScopeReach::AnyDepth;
        name.remove_suffix(3);
    } else if (name.ends_with("/*")) {
        entry.reach = ScopeReach::DirectEntries;
        name.remove_suffix(2);
    }
    if (!name.starts_with('$'))
        return fail("the scope pattern " + std::string(pattern) + " does not start with a folder's name");
    auto folder = folders.find(name.substr(1));
    if (folder == folders.end())
        return fail("the scope pattern " + std::string(pattern) + " names an unknown folder");
    entry.path = folder->second;
    return entry;
}

void PathScope::allow(ScopeEntry entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(std::move(entry));
}

void PathScope::allow_picked(const fs::path& path) {
    auto resolved = resolve_path(path);
    // A path that cannot be resolved is ignored without any error.
    if (!resolved)
        return;
    struct stat status {};
    bool folder = ::stat(resolved->c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    allow({*resolved, ScopeReach::Itself});
    if (folder)
        allow({*resolved, ScopeReach::AnyDepth});
}

// A failed resolution is reported as forbidden under the requested path, not with the resolution
// error.
Result<fs::path> PathScope::admitted(const fs::path& requested, const Result<fs::path>& resolved) const {
    if (resolved) {
        std::lock_guard lock(m_mutex);
        for (const auto& entry : m_entries)
            if (admits(entry, *resolved))
                return *resolved;
    }
    return fail("forbidden path: " + requested.string());
}

Result<fs::path> PathScope::check(const fs::path& requested) const {
    return admitted(requested, resolve_path(requested));
}

Result<fs::path> PathScope::check_entry(const fs::path& requested) const {
    const fs::path name = requested.filename();
    // "." and ".." cannot be appended to a parent unchanged, so these fall back to a full
    // resolution.
    if (name.empty() || name == "." || name == "..")
        return check(requested);
    auto folder = resolve_path(requested.parent_path());
    if (!folder)
        return admitted(requested, folder);
    return admitted(requested, *folder / name);
}

} // namespace frame
