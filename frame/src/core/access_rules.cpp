/*
 * Checks access by operation name and checks addresses against per-operation allow and deny
 * wildcard lists, where a matching deny always wins over any allow.
 */
#include <frame/access_rules.hpp>

namespace frame {

Result<void> AccessRules::check(std::string_view operation) const {
    if (allows(operation))
        return {};
    std::string text = "operation ";
    text.append(operation).append(" is not allowed");
    return fail(std::move(text));
}

bool matches_wildcard(std::string_view pattern, std::string_view text) {
    // Greedy matching with one back-tracking point: the last "*" seen.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            // On a mismatch after a "*", the star absorbs one more character. Trace "a*c" on
            // "abxc": "a" matches, the star is set, then "c" fails on "b" and on "x", and finally
            // matches the last "c".
            p = star + 1;
            t = ++resume;
        } else {
            return false;
        }
    }
    // Trailing stars match empty text, so "a*" matches "a".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool AddressScope::admits(std::string_view address) const {
    // Deny patterns are checked before any allow pattern.
    for (const auto& pattern : deny)
        if (matches_wildcard(pattern, address))
            return false;
    for (const auto& pattern : allow)
        if (matches_wildcard(pattern, address))
            return true;
    // When no allow pattern matches, the address is refused, so an empty allow list refuses every
    // address.
    return false;
}

Result<void> AccessRules::check_address(std::string_view operation, std::string_view address) const {
    // An operation with no scope refuses every address.
    auto scope = scopes.find(operation);
    if (scope != scopes.end() && scope->second.admits(address))
        return {};
    std::string text = "address ";
    text.append(address).append(" is not allowed for operation ").append(operation);
    return fail(std::move(text));
}

} // namespace frame
