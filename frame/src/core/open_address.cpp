/*
 * Tests an address against open_in_browser_pattern, compiled once as ECMAScript and searched for
 * anywhere in the address.
 */
#include <frame/desktop_facilities.hpp>
#include <regex>

namespace frame {

bool may_open_in_browser(std::string_view address) {
    static const std::regex pattern(std::string(open_in_browser_pattern), std::regex::ECMAScript);
    return std::regex_search(address.begin(), address.end(), pattern);
}

} // namespace frame
