#pragma once
// Handing work to the thread that runs the event loop.
#include <functional>

namespace frame {

// Runs work on the main thread: at once when called there while the event loop runs, otherwise queued to the
// loop. Never on the calling thread when that is another one: work queued after the loop has ended (a download
// that finishes while the program exits) never runs.
void run_on_main_thread(std::function<void()> work);

// Queues work to the event loop, from any thread including the main one: it runs on the main thread once the
// loop is idle, after what is already queued. Work queued after the loop has ended never runs.
void queue_on_main_thread(std::function<void()> work);

} // namespace frame
