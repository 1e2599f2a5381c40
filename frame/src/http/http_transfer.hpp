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
