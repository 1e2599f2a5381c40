#pragma once
// Watching a path for changes (inotify): a thread per watch reports every change until it is stopped.
#include <atomic>
#include <filesystem>
#include <frame/result.hpp>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace frame::fs_ops {

struct WatchChange {
    std::string kind; // "create", "modify", "remove", "rename", "access", "other"
    std::vector<std::string> paths;
};

class FolderWatch {
  public:
    // Watches path (and, recursive, every folder below it at the start); report runs on the watch's thread.
    static Result<std::unique_ptr<FolderWatch>> start(const std::filesystem::path& path, bool recursive,
                                                       std::function<void(WatchChange)> report);
    ~FolderWatch(); // stops and joins the thread
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

  private:
    FolderWatch() = default;
    int m_fd = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace frame::fs_ops
