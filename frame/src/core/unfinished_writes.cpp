#include <frame/unfinished_writes.hpp>

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace frame {

namespace {

struct Running {
    std::mutex mutex;
    std::condition_variable none_left;
    std::size_t count = 0;
};

Running& running() {
    // Never destroyed: a write on a pool thread may still end while the process exits.
    static Running* writes = new Running;
    return *writes;
}

} // namespace

UnfinishedWrite::UnfinishedWrite() {
    std::lock_guard lock(running().mutex);
    ++running().count;
}

UnfinishedWrite::~UnfinishedWrite() {
    std::lock_guard lock(running().mutex);
    if (--running().count == 0)
        running().none_left.notify_all();
}

bool wait_for_unfinished_writes(std::chrono::milliseconds limit) {
    std::unique_lock lock(running().mutex);
    return running().none_left.wait_for(lock, limit, [] { return running().count == 0; });
}

} // namespace frame
