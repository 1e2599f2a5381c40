/*
 * Holds process-ending helpers and a way to run work on a thread with a large fixed stack, waiting
 * until it has finished.
 */
#include <cstdio>
#include <cstdlib>
#include <frame/startup.hpp>
#include <pthread.h>
#include <string>
#include <unistd.h>

namespace frame {

void fail_fast(std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    // One write, so the text is not interleaved with other output; nothing is flushed or cleaned up
    // afterwards.
    auto written = ::write(STDERR_FILENO, line.data(), line.size());
    (void)written;
    std::abort();
}

void end_process(int code) {
    // All C streams are flushed first, because _Exit skips atexit handlers and static destructors.
    std::fflush(nullptr);
    std::_Exit(code);
}

namespace {

void* run_work(void* work) noexcept {
    (*static_cast<const std::function<void()>*>(work))();
    return nullptr;
}

} // namespace

void run_on_large_stack(const std::function<void()>& work) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        fail_fast("unable to create thread with 8MiB stack");
    pthread_t thread;
    bool started =
        pthread_attr_setstacksize(&attributes, large_stack_bytes) == 0 &&
        pthread_create(&thread, &attributes, run_work, const_cast<std::function<void()>*>(&work)) == 0;
    // The attributes are destroyed whether or not the thread started.
    pthread_attr_destroy(&attributes);
    if (!started)
        fail_fast("unable to create thread with 8MiB stack");
    // Joining makes the call blocking, so anything that work captures by reference stays valid
    // while it runs.
    pthread_join(thread, nullptr);
}

} // namespace frame
