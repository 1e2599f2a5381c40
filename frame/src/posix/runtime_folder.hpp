#pragma once
// The private folder that holds the single-instance lock and hand-over socket.
#include <frame/result.hpp>
#include <string>

namespace frame::posix {

// "<xdg_runtime_dir>/<folder_name>" when xdg_runtime_dir is an absolute path, otherwise
// "<fallback_prefix>-<uid>" ("/tmp/<folder_name>-<uid>" by default).
// The folder is created 0700 when missing; an existing one must be a real folder (not a link) owned by this
// user and closed to everyone else, or it is refused.
Result<std::string> private_runtime_folder(const char* xdg_runtime_dir, const std::string& folder_name,
                                           const std::string& fallback_prefix = {});

} // namespace frame::posix
