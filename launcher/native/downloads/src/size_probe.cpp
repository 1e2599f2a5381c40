/*
 * Learns a file's total size from the Content-Range header of a one-byte ranged GET.
 * probe_total_size sends the request with a head callback that stops the transfer at once. That
 * callback passes the header to content_range_total, which keeps the text after the last slash,
 * trims blanks, and parses it as an unsigned decimal.
 */
#include "size_probe.hpp"

#include <charconv>

namespace larkspur::downloads {

std::optional<std::uint64_t> content_range_total(std::string_view content_range) {
    for (const char character : content_range) {
        const auto byte = static_cast<unsigned char>(character);
        // A control byte other than tab, or any byte above 0x7E, rejects the whole value.
        if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) {
            return std::nullopt;
        }
    }
    std::string_view total = content_range;
    // Without a slash the whole value is parsed, so a bare number also gives a total.
    if (const std::size_t slash = total.rfind('/'); slash != std::string_view::npos) {
        total.remove_prefix(slash + 1);
    }
    const auto is_blank = [](char character) {
        return character == ' ' || character == '\t' || character == '\n' || character == '\r' ||
               character == '\f' || character == '\v';
    };
    while (!total.empty() && is_blank(total.front())) {
        total.remove_prefix(1);
    }
    while (!total.empty() && is_blank(total.back())) {
        total.remove_suffix(1);
    }
    // One leading plus is dropped; the digit check below then refuses "*", a minus sign or a
    // second sign.
    if (total.starts_with('+')) {
        total.remove_prefix(1);
    }
    if (total.empty() || total.front() < '0' || total.front() > '9') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(total.data(), total.data() + total.size(), value);
    // Overflow, or trailing text such as "12abc", gives none.
    if (error != std::errc() || end != total.data() + total.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::uint64_t> probe_total_size(const HttpClient& client, std::string_view address,
                                              std::chrono::milliseconds timeout) {
    HttpRequest request = build_get_request(client, address);
    request.set_range(0, 0);
    request.set_total_timeout(timeout);
    std::optional<std::uint64_t> total;
    const auto read_head = [&](const ResponseHead& head) {
        if (head.status == 206 && head.content_range) {
            total = content_range_total(*head.content_range);
        }
        return false; // the head is all the probe needs
    };
    const HttpRequest::Outcome outcome = request.send(read_head, {});
    // The head callback returning false ends the request on another ending than failed. So a total
    // read from the head is kept, and only a failed transfer drops it.
    if (outcome.ending == HttpRequest::Ending::failed) {
        return std::nullopt;
    }
    return total;
}

} // namespace larkspur::downloads
