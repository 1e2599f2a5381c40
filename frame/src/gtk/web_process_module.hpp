#pragma once
// The frame's module for the program's web processes (web_process/allocator_tuning.cpp), carried inside the
// program and written out where the web processes can load it.
#include <filesystem>
#include <webkit2/webkit2.h>

namespace frame {

// Has every web process of the context load the frame's module: writes it into `folder` when it is missing or
// differs, removes any other module there, then names the folder to the context. When the folder cannot take it (full disk, no right to write),
// the web processes start without it, as the engine makes them; the program runs the same.
void load_web_process_module(WebKitWebContext* context, const std::filesystem::path& folder);

} // namespace frame
