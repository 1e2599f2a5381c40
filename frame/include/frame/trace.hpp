#pragma once
// Start-up trace, off unless LARKSPUR_TRACE=1 is in the environment. Each phase then writes one line to
// standard error: "larkspur-trace <wall clock in seconds, to the microsecond> <milliseconds since the process
// started> <phase>". When off, a call costs one cached check.
#include <string_view>

namespace frame {

void trace_phase(std::string_view phase);

// True when LARKSPUR_TRACE=1.
bool tracing();

} // namespace frame
