#pragma once
// Which downloads a program takes. A document of another origin, or any frame of one, never writes a file: only
// the program's own page may save something, and only what it made itself (a blob: address of its own origin).
#include <string>
#include <string_view>

namespace frame {

// True when the download of request_uri, started in a view showing page_uri, comes from the program's own page
// at origin ("<scheme>://<host>"): the page is of that origin, and the address is a blob: the origin made. Any
// other address (http, data:, the program's own files, a blob of another origin) is refused.
bool is_own_page_download(std::string_view origin, std::string_view page_uri, std::string_view request_uri);

// The file name a saved download is offered under: the last part of the suggested name, without path
// separators or control characters; "download" when nothing is left.
std::string offered_file_name(std::string_view suggested);

} // namespace frame
