#pragma once
// Which paths of the disk a program's pages may reach through its file-system facility. A requested path is
// resolved once, the way the system would reach it ("." and ".." applied, every symbolic link followed, for
// the part that exists), and that resolved path is both checked and used: nothing below an allowed folder can
// lead outside it.
#include <filesystem>
#include <frame/result.hpp>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// An absolute path made canonical: for the longest part that exists, what realpath answers (links followed,
// also a dangling link's target); the rest appended with "." and ".." applied. Errors: a relative path, a loop
// of links.
Result<std::filesystem::path> resolve_path(const std::filesystem::path& path);

enum class ScopeReach {
    Itself,        // "$FOLDER": the path itself
    DirectEntries, // "$FOLDER/*": the entries directly inside it
    AnyDepth,      // "$FOLDER/**": everything below it
};

struct ScopeEntry {
    std::filesystem::path path; // resolved again at every check, so that folders made later count
    ScopeReach reach = ScopeReach::Itself;
};

// Reads a pattern "$NAME", "$NAME/*" or "$NAME/**" with the folder that names NAME. Errors: any other form, an
// unknown name.
Result<ScopeEntry> scope_entry_from_pattern(std::string_view pattern,
                                            const std::map<std::string, std::filesystem::path, std::less<>>& folders);

// The allowed entries, widened while the program runs. Safe to use from any thread.
class PathScope {
  public:
    PathScope() = default;
    explicit PathScope(std::vector<ScopeEntry> entries) : m_entries(std::move(entries)) {}
    PathScope(const PathScope&) = delete;
    PathScope& operator=(const PathScope&) = delete;

    void allow(ScopeEntry entry);
    // A picked or dropped path for the rest of the run: a file itself, a folder with everything below it.
    void allow_picked(const std::filesystem::path& path);

    // The resolved path when an entry admits it; otherwise the refusal text naming the requested path.
    Result<std::filesystem::path> check(const std::filesystem::path& requested) const;
    // As check, for an operation on the entry itself (removing or renaming it): the folders of the path are
    // resolved, its last name is kept as it stands, so that a link there is the entry checked and answered, not
    // what it points to. A path ending in "." or ".." is resolved whole.
    Result<std::filesystem::path> check_entry(const std::filesystem::path& requested) const;

  private:
    Result<std::filesystem::path> admitted(const std::filesystem::path& requested,
                                           const Result<std::filesystem::path>& resolved) const;
    mutable std::mutex m_mutex;
    std::vector<ScopeEntry> m_entries;
};

} // namespace frame
