#pragma once
// Which framework operations a program's pages may call. Operations are named "<area>|<operation>",
// e.g. "window|minimize", "webview|create_webview_window", "event|listen", "path|resolve_directory".
#include <frame/result.hpp>
#include <set>
#include <string>
#include <string_view>

namespace frame {

struct AccessRules {
    std::set<std::string, std::less<>> granted;

    bool allows(std::string_view operation) const { return granted.contains(operation); }
    // Ok when granted, otherwise the refusal text that names the operation.
    Result<void> check(std::string_view operation) const;
};

// The 102 operations every program of the suite grants (application, event, image, menu, path, resources, tray,
// webview and window defaults plus the window and webview actions the window chrome needs).
AccessRules default_suite_grants();

} // namespace frame
