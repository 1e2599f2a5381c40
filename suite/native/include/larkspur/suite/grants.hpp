#pragma once
// What the suite's pages may call: the same framework operations in every program.
#include <frame/access_rules.hpp>

namespace larkspur::suite {

// The 102 operations every program of the suite grants (application, event, image, menu, path, resources,
// tray, webview and window defaults plus the window and webview actions the window chrome needs).
frame::AccessRules default_grants();

} // namespace larkspur::suite
