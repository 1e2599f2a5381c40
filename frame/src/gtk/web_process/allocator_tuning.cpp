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
#include <cstdint>
#include <dlfcn.h>

namespace {

// How long freed memory is kept before it goes back to the system, in the allocator's unit (nanoseconds).
constexpr std::uint64_t kept_free_ns = 10ull * 1000 * 1000 * 1000;

} // namespace

extern "C" __attribute__((visibility("default"))) void webkit_web_extension_initialize(void*) {
    auto* kept = static_cast<std::uint64_t*>(dlsym(RTLD_DEFAULT, "pas_scavenger_max_epoch_delta"));
    if (kept != nullptr && __atomic_load_n(kept, __ATOMIC_RELAXED) < kept_free_ns)
        __atomic_store_n(kept, kept_free_ns, __ATOMIC_RELAXED);
}
