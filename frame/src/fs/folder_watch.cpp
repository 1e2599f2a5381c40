/*
 * Watches a path with inotify and reports each change to a callback on a thread of its own. start
 * opens the inotify descriptor and a wake pipe, watches the root and, when recursive, every folder
 * found below it at that moment, and keeps a map from watch descriptor to folder for naming the
 * changed paths. The thread polls both descriptors; the destructor writes to the pipe to wake it,
 * joins it, and only then closes the descriptors.
 */
#include "folder_watch.hpp"
#include <cerrno>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace frame::fs_ops {
namespace {

constexpr std::uint32_t watched_events = IN_CREATE | IN_MODIFY | IN_DELETE | IN_DELETE_SELF | IN_MOVED_FROM |
                                         IN_MOVED_TO | IN_MOVE_SELF | IN_ATTRIB | IN_CLOSE_WRITE;

// Checked in this order, so a mask with several bits gets the first kind that matches, e.g.
// IN_MOVED_TO together with IN_ATTRIB gives "rename"; a mask matching none, such as IN_IGNORED,
// gives "other".
std::string kind_of(std::uint32_t mask) {
    if (mask & IN_CREATE)
        return "create";
    if (mask & (IN_DELETE | IN_DELETE_SELF))
        return "remove";
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO | IN_MOVE_SELF))
        return "rename";
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB))
        return "modify";
    return "other";
}

} // namespace

Result<std::unique_ptr<FolderWatch>> FolderWatch::start(const std::filesystem::path& path, bool recursive,
                                                         std::function<void(WatchChange)> report) {
    std::unique_ptr<FolderWatch> watch(new FolderWatch());
    // Non-blocking, so a read after a wake-up cannot stall the thread.
    watch->m_fd = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // An early return still destroys watch, whose destructor closes whatever was opened.
    if (watch->m_fd < 0 || ::pipe2(watch->m_wake, O_CLOEXEC) != 0)
        return fail(system_error_text(errno));
    auto folders = std::make_shared<std::map<int, std::filesystem::path>>();
    int root = ::inotify_add_watch(watch->m_fd, path.c_str(), watched_events);
    if (root < 0)
        return fail(system_error_text(errno));
    (*folders)[root] = path;
    if (recursive) {
        std::error_code error;
        // Folders are added only as found now, so one created later is not watched; an iteration
        // error ends the walk keeping the folders found so far, and a folder that cannot be
        // watched is skipped.
        for (std::filesystem::recursive_directory_iterator entry(path, error), end; !error && entry != end;
             entry.increment(error)) {
            if (entry->is_directory(error))
                if (int id = ::inotify_add_watch(watch->m_fd, entry->path().c_str(), watched_events); id >= 0)
                    (*folders)[id] = entry->path();
        }
    }
    // The thread copies the descriptors and shares the map, so it never touches the FolderWatch
    // object itself.
    watch->m_thread = std::thread([fd = watch->m_fd, wake = watch->m_wake[0], folders, report = std::move(report)] {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            pollfd waits[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            // EINTR only leads to another poll; any other poll failure ends the thread.
            if (::poll(waits, 2, -1) < 0 && errno != EINTR)
                return;
            // Any activity on the wake pipe ends the thread, even with inotify events still
            // unread.
            if (waits[1].revents)
                return;
            // A failed read answers -1, which leaves the loop below without a step.
            ssize_t length = ::read(fd, buffer, sizeof buffer);
            for (ssize_t offset = 0; offset < length;) {
                auto* event = reinterpret_cast<inotify_event*>(buffer + offset);
                // Each record is the fixed header followed by len bytes of name, so the next
                // record starts right after that name.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                auto folder = folders->find(event->wd);
                if (folder == folders->end())
                    continue;
                // An event on the folder itself carries no name and reports the folder's own path.
                std::filesystem::path changed = event->len ? folder->second / event->name : folder->second;
                report({kind_of(event->mask), {changed.string()}});
            }
        }
    });
    return watch;
}

FolderWatch::~FolderWatch() {
    if (m_wake[1] >= 0) {
        char stop = 1;
        (void)::write(m_wake[1], &stop, 1);
    }
    if (m_thread.joinable())
        m_thread.join();
    for (int fd : {m_fd, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

} // namespace frame::fs_ops
