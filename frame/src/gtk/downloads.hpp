#pragma once
// The one rule for downloads in every window and frame of the program: a download that a document of another
// origin starts, or any frame of one, is refused before it writes or removes anything. A download that the
// program's own page makes (a blob of its own origin) asks where to save with the system's save dialog and is
// saved whole there; the page's window then hears "frame://download-ended".
#include "application.hpp"

namespace frame {

// Connects the rule to the context's downloads; impl outlives the context.
void handle_downloads(App::Impl& impl, WebKitWebContext* context);

} // namespace frame
