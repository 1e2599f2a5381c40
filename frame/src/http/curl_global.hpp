#pragma once
// libcurl's process-wide set-up, done once before the first handle.
namespace frame {

bool initialise_curl();

} // namespace frame
