#pragma once
// The file-system facility's work on resolved paths and open files: plain POSIX calls, errors as the
// system's text. The add-on checks every path against the scope before it comes here.
#include <cstdint>
#include <filesystem>
#include <frame/result.hpp>
#include <frame/unique_fd.hpp>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace frame::fs_ops {

using Path = std::filesystem::path;

Result<std::string> read_whole(const Path& path);
Result<void> copy_file(const Path& from, const Path& to);
Result<void> make_folder(const Path& path, bool recursive);
Result<nlohmann::json> read_folder(const Path& path); // [{name, isDirectory, isFile, isSymlink}]
Result<void> remove(const Path& path, bool recursive);
Result<void> rename(const Path& from, const Path& to);
Result<nlohmann::json> status(const Path& path, bool follow_links); // {isFile, isDirectory, isSymlink, size, ...}
Result<void> truncate(const Path& path, std::uint64_t length);

struct OpenOptions {
    bool read = true;
    bool write = false;
    bool append = false;
    bool truncate = false;
    bool create = false;
    bool create_new = false;
    mode_t mode = 0666;
};
Result<UniqueFd> open_file(const Path& path, const OpenOptions& options);
Result<std::string> read_some(int fd, std::size_t length); // "" at the end
Result<std::size_t> write_all(int fd, std::string_view bytes);
Result<std::int64_t> seek(int fd, std::int64_t offset, int whence);
Result<nlohmann::json> status_of(int fd);
Result<void> truncate_open(int fd, std::uint64_t length);

// Open files and line readers of the pages, by resource id. Safe to use from any thread.
class OpenFiles {
  public:
    std::uint64_t add(UniqueFd fd);
    std::shared_ptr<UniqueFd> find(std::uint64_t id);
    void close(std::uint64_t id);

    // The next line of a line reader (without its "\n" or "\r\n"), or nothing at the end.
    Result<std::optional<std::string>> next_line(std::uint64_t id);

  private:
    struct Entry {
        std::shared_ptr<UniqueFd> fd;
        std::string pending; // bytes read past the last line handed out
        bool ended = false;
    };
    std::mutex m_mutex;
    std::uint64_t m_next = 1;
    std::map<std::uint64_t, Entry> m_entries;
};

} // namespace frame::fs_ops
