// Handing work to the event loop's thread (no display needed: only the GLib main context).
#include "gtk/main_thread.hpp"
#include <chrono>
#include <glib.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

void drain_main_context() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

} // namespace

TEST(MainThread, WorkFromAnotherThreadNeverRunsThereEvenWithNoLoopRunning) {
    // No loop runs (as after the program's loop has ended): the worker must not take the context and run the
    // work itself.
    std::thread::id ran_on;
    std::thread worker([&] { frame::run_on_main_thread([&] { ran_on = std::this_thread::get_id(); }); });
    const auto worker_id = worker.get_id();
    worker.join();
    EXPECT_NE(ran_on, worker_id);
    EXPECT_EQ(ran_on, std::thread::id{}) << "nothing may run before the loop turns";

    drain_main_context();
    EXPECT_EQ(ran_on, std::this_thread::get_id());
}

TEST(MainThread, WorkOnTheLoopThreadRunsAtOnce) {
    // Inside the loop (here: an idle callback), the work runs before run_on_main_thread returns, so an event
    // emitted by a command reaches the page before the command's answer.
    struct Probe {
        bool ran = false;
        bool ran_before_return = false;
    } probe;
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto& probe = *static_cast<Probe*>(data);
            frame::run_on_main_thread([&probe] { probe.ran = true; });
            probe.ran_before_return = probe.ran;
            return G_SOURCE_REMOVE;
        },
        &probe);
    drain_main_context();
    EXPECT_TRUE(probe.ran_before_return);
}

TEST(MainThread, LatestWorkOfAKeyWaitsOnceAndTheNewestRuns) {
    // A thread reporting progress far faster than the loop turns (a download of unknown size in tiny chunks):
    // the loop is not turning while the reports come, as when the window is busy.
    std::vector<std::string> ran;
    std::thread worker([&] {
        for (int value = 1; value <= 100'000; ++value) {
            frame::run_latest_on_main_thread("progress/a",
                                             [&ran, value] { ran.push_back("a" + std::to_string(value)); });
            if (value % 1000 == 0)
                frame::run_latest_on_main_thread(
                    "progress/b", [&ran, value] { ran.push_back("b" + std::to_string(value)); });
        }
        frame::run_on_main_thread([&ran] { ran.push_back("answer"); });
    });
    worker.join();

    drain_main_context();
    EXPECT_EQ(ran, (std::vector<std::string>{"a100000", "b100000", "answer"}))
        << "one run per key, the newest work, before what was queued after it";

    frame::run_latest_on_main_thread("progress/a", [&ran] { ran.push_back("again"); });
    std::thread([&ran] {
        frame::run_latest_on_main_thread("progress/a", [&ran] { ran.push_back("later"); });
    }).join();
    // a key that has just run waits a little before it runs again
    for (int turn = 0; turn < 100 && ran.back() != "later"; ++turn)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_EQ(ran.back(), "later") << "a key that has run takes work again";
}

TEST(MainThread, LatestWorkRunsAtMostEveryFiftyMillisecondsYetBeforeWhatIsQueuedAfterIt) {
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> ran;
    const auto record = [&ran](std::string what) { ran.emplace_back(std::move(what), std::chrono::steady_clock::now()); };
    std::thread([&] { frame::run_latest_on_main_thread("progress", [&] { record("first"); }); }).join();
    drain_main_context();
    // the next report of the key waits for its spacing; a call's answer queued after it still comes after it
    std::thread([&] {
        frame::run_latest_on_main_thread("progress", [&] { record("second"); });
        frame::run_on_main_thread([&] { record("answer"); });
    }).join();
    drain_main_context();
    ASSERT_EQ(ran.size(), 3u);
    EXPECT_EQ(ran[1].first, "second");
    EXPECT_EQ(ran[2].first, "answer");

    // with nothing queued after it, the key's next report runs once its spacing has passed
    std::thread([&] { frame::run_latest_on_main_thread("progress", [&] { record("third"); }); }).join();
    while (ran.size() < 4)
        g_main_context_iteration(nullptr, TRUE);
    EXPECT_GE(ran[3].second - ran[1].second, std::chrono::milliseconds(50));
}

TEST(MainThread, LatestWorkOnTheLoopThreadRunsAtOnceAndDropsOlderWaitingWork) {
    std::vector<std::string> ran;
    std::thread([&ran] {
        frame::run_latest_on_main_thread("key", [&ran] { ran.push_back("older"); });
    }).join();
    struct Probe {
        std::vector<std::string>* ran;
    } probe{&ran};
    // ahead of the older work's queued run
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            auto* ran = static_cast<Probe*>(data)->ran;
            frame::run_latest_on_main_thread("key", [ran] { ran->push_back("newer"); });
            return G_SOURCE_REMOVE;
        },
        &probe, nullptr);
    drain_main_context();
    EXPECT_EQ(ran, std::vector<std::string>{"newer"});
}
