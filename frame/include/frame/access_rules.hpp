#pragma once
// Which framework operations a program's pages may call. Operations are named "<area>|<operation>",
// e.g. "window|minimize", "webview|create_webview_window", "event|listen", "path|resolve_directory".
#include <frame/result.hpp>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// The addresses a granted operation may reach: patterns in which "*" stands for any run of characters. An
// address passes when it matches an allowed pattern and no denied one.
struct AddressScope {
    std::vector<std::string> allow;
    std::vector<std::string> deny;

    bool admits(std::string_view address) const;
};

struct AccessRules {
    std::set<std::string, std::less<>> granted;
    // Operations that reach addresses carry a scope; an operation without one reaches none.
    std::map<std::string, AddressScope, std::less<>> scopes;

    bool allows(std::string_view operation) const { return granted.contains(operation); }
    // Ok when granted, otherwise the refusal text that names the operation.
    Result<void> check(std::string_view operation) const;
    // Ok when the operation's scope admits the address, otherwise the refusal text that names both.
    Result<void> check_address(std::string_view operation, std::string_view address) const;
};

// True when the whole text matches the pattern, "*" standing for any run of characters (none included).
bool matches_wildcard(std::string_view pattern, std::string_view text);

} // namespace frame
