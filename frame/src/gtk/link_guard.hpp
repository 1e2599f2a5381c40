#pragma once
// The link guard of the program's own pages: a plain click on a link that would take the window's page to a web
// address never becomes a navigation. The page script stops it where it is asked for and hands the address to
// the frame, which opens it in the user's browser: the program never fetches it.
#include <string>
#include <string_view>
#include <webkit2/webkit2.h>

namespace frame {

// The message handler that takes the guarded links' addresses.
inline std::string link_handler_name(std::string_view frame_name) {
    return std::string(frame_name) + "-link";
}

// Adds the guard to the top frame of the pages the allow list names, in the bridge's script world, and
// registers its message handler there; the handler's "script-message-received::<name>" signal carries the
// addresses.
void add_link_guard(WebKitUserContentManager* manager, const std::string& handler, const std::string& world,
                    const char* const* allow_list);

} // namespace frame
