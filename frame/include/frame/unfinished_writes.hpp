#pragma once
// Saves the program finishes before it ends: the event loop's end waits for every write still running, so that a
// window closed right after a save never drops it and never leaves a temporary file behind.
#include <chrono>

namespace frame {

// Held for as long as a write runs (any thread).
class UnfinishedWrite {
  public:
    UnfinishedWrite();
    ~UnfinishedWrite();
    UnfinishedWrite(const UnfinishedWrite&) = delete;
    UnfinishedWrite& operator=(const UnfinishedWrite&) = delete;
};

// Waits until no write runs, for at most limit; true when none is left.
bool wait_for_unfinished_writes(std::chrono::milliseconds limit);

} // namespace frame
