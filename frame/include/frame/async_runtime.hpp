#pragma once
// The async run time: a pool for blocking work, created on first use, up to 512 threads.
#include <functional>

namespace frame {

// Runs work on a pool thread; never blocks the caller. A thread that cannot be started is an internal fault.
void spawn_blocking(std::function<void()> work);

} // namespace frame
