#pragma once
// Handing work to the thread that runs the event loop.
#include <functional>
#include <string>

namespace frame {

// Runs work on the main thread: at once when called there while the event loop runs, otherwise queued to the
// loop. Never on the calling thread when that is another one: work queued after the loop has ended (a download
// that finishes while the program exits) never runs.
void run_on_main_thread(std::function<void()> work);

// Queues work to the event loop, from any thread including the main one: it runs on the main thread once the
// loop is idle, after what is already queued. Work queued after the loop has ended never runs.
void queue_on_main_thread(std::function<void()> work);

// Like run_on_main_thread, for work whose newest version is all that matters (a progress report): while work
// queued under the same key has not run yet, the new work takes its place, in its place in the queue. So at
// most one piece of work per key waits, however fast a thread hands it over, and the last one handed over
// always runs, before anything queued after it. A key's work runs at most every 50 ms: a report handed over
// sooner after the last one waits for that (unless something queued after it runs first, which runs it), so a
// flood of reports never keeps the window and its pages from other work.
void run_latest_on_main_thread(std::string key, std::function<void()> work);

} // namespace frame
