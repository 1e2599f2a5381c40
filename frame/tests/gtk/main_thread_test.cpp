// Handing work to the event loop's thread (no display needed: only the GLib main context).
#include "gtk/main_thread.hpp"
#include <glib.h>
#include <gtest/gtest.h>
#include <thread>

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
