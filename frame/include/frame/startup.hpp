#pragma once
// Start-up helpers shared by the programs' `run`.
#include <cstddef>
#include <functional>
#include <string_view>

namespace frame {

// Writes text and a line break to standard error and ends the process at once (abort: no clean-up, no exit
// handlers). Used for start-up failures and internal faults.
[[noreturn]] void fail_fast(std::string_view text);

// Ends the process with this exit code once the application's own clean-up has run: flushes standard output
// and ends without running static destructors, which threads still working (downloads) could be using.
[[noreturn]] void end_process(int code);

// Runs work on a new thread with an 8 MiB stack and waits for it to end. A thread that cannot be created ends
// the process with "unable to create thread with 8MiB stack".
void run_on_large_stack(const std::function<void()>& work);

inline constexpr std::size_t large_stack_bytes = 8 * 1024 * 1024;

} // namespace frame
