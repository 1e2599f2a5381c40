#include "main_thread.hpp"
#include <glib.h>
#include <mutex>
#include <unordered_map>

namespace frame {
namespace {

gboolean run_work(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_work(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

// The newest work of each key that waits for the loop. Never destroyed: threads may hand over work while the
// process ends.
struct LatestWork {
    std::mutex mutex;
    std::unordered_map<std::string, std::function<void()>> waiting;

    std::function<void()> take(const std::string& key) {
        std::lock_guard lock(mutex);
        const auto found = waiting.find(key);
        if (found == waiting.end())
            return {};
        std::function<void()> work = std::move(found->second);
        waiting.erase(found);
        return work;
    }
};

LatestWork& latest_work() {
    static auto* latest = new LatestWork();
    return *latest;
}

bool on_loop_thread() {
    return g_main_context_is_owner(g_main_context_default());
}

} // namespace

void run_on_main_thread(std::function<void()> work) {
    // The main thread owns the default context while the event loop runs. Any other thread queues the work:
    // a thread that could take the context itself (no loop running, as while the program shuts down) would
    // otherwise run it right there, touching windows from the wrong thread.
    if (on_loop_thread()) {
        work();
        return;
    }
    queue_on_main_thread(std::move(work));
}

void queue_on_main_thread(std::function<void()> work) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_work, new std::function<void()>(std::move(work)), delete_work);
}

void run_latest_on_main_thread(std::string key, std::function<void()> work) {
    LatestWork& latest = latest_work();
    if (on_loop_thread()) {
        latest.take(key); // older than this work: it must not run after it
        work();
        return;
    }
    {
        std::lock_guard lock(latest.mutex);
        const auto [slot, added] = latest.waiting.try_emplace(key);
        slot->second = std::move(work);
        if (!added)
            return; // the queued run takes this work
    }
    queue_on_main_thread([key = std::move(key)] {
        if (auto work = latest_work().take(key))
            work();
    });
}

} // namespace frame
