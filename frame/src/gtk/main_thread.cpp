#include "main_thread.hpp"
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <glib.h>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace frame {
namespace {

using Clock = std::chrono::steady_clock;

// The newest work of one key runs at most this often: a thread reporting progress faster than that never floods
// the loop, nor the pages the work talks to, with reports nobody can see.
constexpr auto latest_spacing = std::chrono::milliseconds(50);

// Every piece of queued work takes a place in one order, so that work waiting for its spacing still runs before
// anything queued after it.
struct QueuedWork {
    std::uint64_t place;
    std::function<void()> work;
};

struct WaitingLatest {
    std::uint64_t place;
    std::function<void()> work;
};

// The newest work of each key that waits for the loop, and when each key's work last ran. Never destroyed:
// threads may hand over work while the process ends.
struct LatestWork {
    std::mutex mutex;
    std::uint64_t next_place = 0;
    std::unordered_map<std::string, WaitingLatest> waiting;
    std::unordered_map<std::string, Clock::time_point> last_run;
    // Keys whose run is queued to the loop (at most one each).
    std::unordered_set<std::string> scheduled;

    std::function<void()> take(const std::string& key) {
        std::lock_guard lock(mutex);
        const auto found = waiting.find(key);
        if (found == waiting.end())
            return {};
        std::function<void()> work = std::move(found->second.work);
        waiting.erase(found);
        last_run[key] = Clock::now();
        return work;
    }

    // The waiting work queued before place, in queue order.
    std::vector<std::function<void()>> take_before(std::uint64_t place) {
        std::lock_guard lock(mutex);
        std::vector<std::pair<std::uint64_t, std::string>> due;
        for (const auto& [key, entry] : waiting)
            if (entry.place < place)
                due.emplace_back(entry.place, key);
        std::sort(due.begin(), due.end());
        std::vector<std::function<void()>> works;
        for (const auto& [ignored, key] : due) {
            works.push_back(std::move(waiting[key].work));
            waiting.erase(key);
            last_run[key] = Clock::now();
        }
        return works;
    }

    std::uint64_t take_place() {
        std::lock_guard lock(mutex);
        return next_place++;
    }

    // Caller holds the mutex: how long the key's waiting work must still wait for its spacing.
    Clock::duration spacing_left(const std::string& key) const {
        const auto last = last_run.find(key);
        return last == last_run.end() ? Clock::duration::zero() : last->second + latest_spacing - Clock::now();
    }
};

LatestWork& latest_work() {
    static auto* latest = new LatestWork();
    return *latest;
}

gboolean run_queued(gpointer data) {
    auto* queued = static_cast<QueuedWork*>(data);
    for (auto& earlier : latest_work().take_before(queued->place))
        earlier();
    queued->work();
    return G_SOURCE_REMOVE;
}

void delete_queued(gpointer data) {
    delete static_cast<QueuedWork*>(data);
}

struct LatestKey {
    std::string key;
};

void schedule_latest(std::string key, Clock::duration wait);

gboolean run_latest(gpointer data) {
    LatestWork& latest = latest_work();
    const std::string& key = static_cast<LatestKey*>(data)->key;
    {
        std::lock_guard lock(latest.mutex);
        latest.scheduled.erase(key);
        if (!latest.waiting.contains(key))
            return G_SOURCE_REMOVE; // something queued after it has run it already
        // work handed over while an earlier run of the key was queued keeps the spacing after that run too
        if (const auto wait = latest.spacing_left(key); wait > Clock::duration::zero()) {
            latest.scheduled.insert(key);
            schedule_latest(key, wait);
            return G_SOURCE_REMOVE;
        }
    }
    if (auto work = latest.take(key))
        work();
    return G_SOURCE_REMOVE;
}

void delete_latest_key(gpointer data) {
    delete static_cast<LatestKey*>(data);
}

void delete_latest_key(gpointer data);

void schedule_latest(std::string key, Clock::duration wait) {
    auto* queued_key = new LatestKey{std::move(key)};
    if (wait <= Clock::duration::zero()) {
        g_idle_add_full(G_PRIORITY_DEFAULT, run_latest, queued_key, delete_latest_key);
        return;
    }
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds), run_latest, queued_key,
                       delete_latest_key);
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
    auto* queued = new QueuedWork{latest_work().take_place(), std::move(work)};
    g_idle_add_full(G_PRIORITY_DEFAULT, run_queued, queued, delete_queued);
}

void run_latest_on_main_thread(std::string key, std::function<void()> work) {
    LatestWork& latest = latest_work();
    if (on_loop_thread()) {
        latest.take(key); // older than this work: it must not run after it
        work();
        return;
    }
    std::lock_guard lock(latest.mutex);
    const auto found = latest.waiting.find(key);
    if (found != latest.waiting.end()) {
        found->second.work = std::move(work); // the queued run takes this work, in its place
        return;
    }
    latest.waiting.emplace(key, WaitingLatest{latest.next_place++, std::move(work)});
    if (latest.scheduled.insert(key).second)
        schedule_latest(key, latest.spacing_left(key));
}

} // namespace frame
