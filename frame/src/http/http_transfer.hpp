#pragma once
// One request of the HTTP facility on the wire: a fresh libcurl handle, the jar's cookies, redirects, the
// head handed over as soon as it has arrived and the body gathered behind it.
#include "cookie_jar.hpp"
#include "data_address.hpp"

#include <frame/http_facility.hpp>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace frame {

// The most of a body held in memory: a longer one (or an endless one) fails the request with
// held_body_too_long_text, and what had arrived is freed.
inline constexpr std::size_t held_body_cap = 256 * 1024 * 1024;
inline constexpr std::string_view held_body_too_long_text =
    "the response body is longer than 256 MiB, more than is held in memory; the request was stopped";

struct Transfer {
    // The prepared request, fixed once started.
    std::string method;
    std::string url;
    HttpHeaderList headers; // after the header rules
    std::optional<std::string> body;
    std::optional<DataAddressContent> data_content; // a data: address, answered without the network
    std::string owner;
    // Set before the transfer runs: a body longer than this is reported as past the limit (body_past_limit).
    std::size_t small_body_limit = 0;
    // The most of the body that is held (held_body_cap; tests make it smaller).
    std::size_t body_cap = held_body_cap;

    std::atomic<bool> cancelled{false};

    std::mutex mutex;
    std::condition_variable changed;
    bool sent = false;
    std::optional<HttpResponseHead> head; // set once the final head has arrived
    bool finished = false;                // the transfer has ended, with the whole body or an error
    bool body_past_limit = false;         // the body is, or is declared, longer than small_body_limit
    std::string error;                    // why it failed, when it did
    std::string received;                 // the body

    // Set before the transfer runs: called on its thread, without the lock held, after each change above.
    std::function<void(Transfer&)> on_changed;
};

inline constexpr std::string_view transfer_cancelled_text = "the request was cancelled";


struct TransferSettings {
    CookieJar& jar;
    const AddressScope& scope;
    const std::vector<std::string>& resolve_overrides;
};

// Runs the transfer to its end on the calling thread, filling in head, body and error as they come.
void run_transfer(Transfer& transfer, const TransferSettings& settings);

} // namespace frame
