// A module that every web process of a program loads at its start (the web context names the folder it lies in).
//
// The engine's allocator hands memory back to the system once it has been free for 0.3 s. Opening a large
// document frees and takes again hundreds of megabytes within seconds, so its background thread kept a core busy
// handing pages back, each time stopping every thread of the process to drop the pages from their address
// translation, and the page's thread then faulted the same pages in again: a third of the page's time went to
// the kernel, and the converter threads ran at half speed. Memory now goes back once it has been free for 10 s,
// as common allocators do; what is freed and taken again within that time stays with the process.
//
// Nothing else of the engine is touched. An engine without this setting loads the module and runs as it did.
// With LARKSPUR_TRACE=1 the web process says on standard error whether the setting took effect.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// How long freed memory is kept before it goes back to the system, in the allocator's unit (nanoseconds).
constexpr std::uint64_t kept_free_ns = 10ull * 1000 * 1000 * 1000;

void trace(const char* text, unsigned long long value) {
    const char* tracing = std::getenv("LARKSPUR_TRACE");
    if (tracing != nullptr && std::strcmp(tracing, "1") == 0)
        std::fprintf(stderr, "larkspur-trace web process: %s %llu ns\n", text, value);
}

} // namespace

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(void*) {
    auto* kept = static_cast<std::uint64_t*>(dlsym(RTLD_DEFAULT, "pas_scavenger_max_epoch_delta"));
    if (kept == nullptr) {
        trace("the allocator has no setting for how long freed memory is kept; left at", 0);
        return;
    }
    const std::uint64_t before = __atomic_load_n(kept, __ATOMIC_RELAXED);
    if (before < kept_free_ns)
        __atomic_store_n(kept, kept_free_ns, __ATOMIC_RELAXED);
    trace("freed memory is kept for", __atomic_load_n(kept, __ATOMIC_RELAXED));
}
