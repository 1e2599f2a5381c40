// The thread that builds the application context: 8 MiB of stack, and start-up waits for it.
#include <frame/startup.hpp>
#include <gtest/gtest.h>
#include <pthread.h> // pthread_getattr_np, pthread_setattr_default_np (GNU)
#include <thread>

TEST(RunOnLargeStack, RunsTheWorkOnItsOwnThreadWithAn8MiBStackAndWaitsForIt) {
    // New threads default to a small stack here, so that only an explicit request gives the 8 MiB.
    pthread_attr_t original;
    ASSERT_EQ(pthread_getattr_default_np(&original), 0);
    pthread_attr_t small;
    pthread_attr_init(&small);
    pthread_attr_setstacksize(&small, 256 * 1024);
    ASSERT_EQ(pthread_setattr_default_np(&small), 0);
    pthread_attr_destroy(&small);

    std::thread::id ran_on;
    std::size_t stack_bytes = 0;
    bool finished = false;
    frame::run_on_large_stack([&] {
        ran_on = std::this_thread::get_id();
        pthread_attr_t attributes;
        if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
            pthread_attr_getstacksize(&attributes, &stack_bytes);
            pthread_attr_destroy(&attributes);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        finished = true;
    });
    pthread_setattr_default_np(&original);
    pthread_attr_destroy(&original);
    EXPECT_TRUE(finished) << "the caller must wait for the thread to end";
    EXPECT_NE(ran_on, std::this_thread::get_id());
    EXPECT_GE(stack_bytes, 8u * 1024 * 1024);
}
