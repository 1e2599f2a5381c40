/*
 * Decides whether a download comes from the program's own page, and cleans the name a saved file
 * is offered under. Both origin checks go through under_origin.
 */
#include "download_rule.hpp"

namespace frame {
namespace {

// The address lies under origin: the origin itself, then a path.
bool under_origin(std::string_view origin, std::string_view address) {
    return !origin.empty() && address.size() > origin.size() && address.starts_with(origin) &&
           address[origin.size()] == '/';
}

} // namespace

bool is_own_page_download(std::string_view origin, std::string_view page_uri, std::string_view request_uri) {
    constexpr std::string_view blob = "blob:";
    return under_origin(origin, page_uri) && request_uri.starts_with(blob) &&
           under_origin(origin, request_uri.substr(blob.size()));
}

std::string offered_file_name(std::string_view suggested) {
    if (auto slash = suggested.find_last_of('/'); slash != std::string_view::npos)
        suggested.remove_prefix(slash + 1);
    std::string name;
    for (char c : suggested)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f)
            name.push_back(c);
    // Only bytes below 0x20 and 0x7f are dropped, so multi-byte UTF-8 names stay whole.
    if (name.empty() || name == "." || name == "..")
        return "download";
    return name;
}

} // namespace frame
