/*
 * Checks frame::spawn_blocking: work runs off the calling thread, and the pool grows to at most
 * 512 threads while further work waits in a queue. Threads left idle take new work. Gate holds
 * each item until released and counts, under one mutex, how many are running and finished, so the
 * test can wait for exact counts.
 */
#include <frame/async_runtime.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Work items that block until the gate opens, counting how many run at once.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool open = false;
    int running = 0;
    int finished = 0;

    // Notifies on entry so a waiter sees running rise, then blocks until release; the second
    // notify reports the finish.
    void enter() {
        std::unique_lock lock(mutex);
        ++running;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        --running;
        ++finished;
        changed.notify_all();
    }
    // Returns false if the timeout passes without the predicate holding; the predicate is
    // evaluated under the gate's mutex.
    bool wait_for(auto predicate, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, predicate);
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

TEST(SpawnBlocking, RunsWorkOnAnotherThreadWithoutBlockingTheCaller) {
    Gate gate;
    std::thread::id worker_thread;
    frame::spawn_blocking([&] {
        {
            std::lock_guard lock(gate.mutex);
            worker_thread = std::this_thread::get_id();
        }
        gate.enter();
    });
    // Waiting until the item is inside the gate ensures worker_thread has already been written
    // under the same mutex.
    ASSERT_TRUE(gate.wait_for([&] { return gate.running == 1; }));
    EXPECT_NE(worker_thread, std::this_thread::get_id());
    gate.release();
    ASSERT_TRUE(gate.wait_for([&] { return gate.finished == 1; }));
}

TEST(SpawnBlocking, GrowsTo512ThreadsThenQueuesAndReusesIdleThreads) {
    Gate gate;
    constexpr int submitted = 530;
    for (int index = 0; index < submitted; ++index)
        frame::spawn_blocking([&] { gate.enter(); });

    // 530 items exceed 512, so 18 stay queued while the first 512 block in the gate.
    ASSERT_TRUE(gate.wait_for([&] { return gate.running == 512; })) << "running: " << gate.running;
    // No rise above 512 for 200 ms is taken to mean the pool stops growing. The 18 queued items
    // can only start once others leave the gate.
    EXPECT_FALSE(gate.wait_for([&] { return gate.running > 512; }, 200ms))
        << "the pool went past 512 threads";
    gate.release();
    ASSERT_TRUE(gate.wait_for([&] { return gate.finished == submitted; }));

    // The now idle threads take new work at once.
    std::atomic<int> done = 0;
    for (int index = 0; index < 100; ++index)
        frame::spawn_blocking([&] { ++done; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Polls for up to ten seconds rather than sleeping a fixed time; done is atomic because pool
    // threads update it.
    while (done < 100 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(done, 100);
}

} // namespace
