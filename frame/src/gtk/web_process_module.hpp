#pragma once
// The frame's module for the program's web processes (web_process/allocator_tuning.cpp), carried inside the
// program and written out where the web processes can load it.
#include <filesystem>
#include <webkit2/webkit2.h>

namespace frame {

// The engine versions (major.minor) the module's setting was measured on; on any other the web processes start
// without it.
bool module_measured_on(unsigned major, unsigned minor);

// Has every web process of the context load the frame's module from `folder` (inside the program's data
// folder): made 0700 when missing; used only when it is a real folder (not a link) of the user's own that no
// one else may write. The module is written there when it is missing or differs, and any other module
// there is removed (nothing outside the folder is touched). Where a check fails, the folder cannot take the
// module or the engine is not one the setting was measured on, the web processes start without it, as the
// engine makes them, and LARKSPUR_TRACE says why.
void load_web_process_module(WebKitWebContext* context, const std::filesystem::path& folder);

} // namespace frame
