/*
 * Writes timing marks to stderr, but only when the LARKSPUR_TRACE environment variable is exactly
 * "1", and tracing() reports that same setting. Each trace_phase line holds the wall-clock
 * seconds, the milliseconds since the process started as measured on the boot clock, and the phase
 * name.
 */
#include <frame/trace.hpp>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace frame {
namespace {

bool trace_enabled() {
    // The variable is read once, on the first call, so later changes to the environment are not
    // seen.
    static const bool enabled = [] {
        const char* value = std::getenv("LARKSPUR_TRACE");
        return value && std::strcmp(value, "1") == 0;
    }();
    return enabled;
}

// The process's start on the boot clock, in seconds (the kernel keeps it in clock ticks).
double process_start_seconds() {
    std::ifstream stat("/proc/self/stat");
    std::string line;
    std::getline(stat, line);
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos)
        return 0;
    // Fields after the name start at field 3; the start time is field 22.
    const char* cursor = line.c_str() + name_end + 2;
    // Each pass moves just past one space, so starting at field 3 the cursor reaches field 22
    // after 19 passes. A line that ends early leaves an empty tail, which strtoull reads as 0.
    for (int field = 3; field < 22 && *cursor; ++field) {
        cursor = std::strchr(cursor, ' ');
        if (!cursor)
            return 0;
        ++cursor;
    }
    return static_cast<double>(std::strtoull(cursor, nullptr, 10)) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

double seconds_of(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

bool tracing() {
    return trace_enabled();
}

void trace_phase(std::string_view phase) {
    if (!trace_enabled())
        return;
    // Computed on the first traced phase only, so with tracing off /proc is never read.
    static const double started = process_start_seconds();
    const double since_start_ms = (seconds_of(CLOCK_BOOTTIME) - started) * 1000.0;
    std::fprintf(stderr, "larkspur-trace %.6f %.1f %.*s\n", seconds_of(CLOCK_REALTIME), since_start_ms,
                 static_cast<int>(phase.size()), phase.data());
}

} // namespace frame
