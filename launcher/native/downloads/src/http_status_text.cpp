/*
 * Formats a status code with its reason phrase, putting a fixed placeholder in place of a phrase
 * the table does not know.
 */
#include "http_client.hpp"

#include <frame/http_reason_phrase.hpp>

namespace larkspur::downloads {

std::string http_status_text(long status) {
    std::string_view phrase = frame::http_reason_phrase(status);
    if (phrase.empty()) {
        phrase = "<unknown status code>";
    }
    return "HTTP " + std::to_string(status) + " " + std::string(phrase);
}

} // namespace larkspur::downloads
