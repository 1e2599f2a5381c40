#include "http_transfer.hpp"
#include "ascii_text.hpp"

#include <frame/curl_easy.hpp>
#include <frame/http_reason_phrase.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <memory>

namespace frame {
namespace {

constexpr long redirect_limit = 10;
// A declared length up to this size is reserved at once; a larger body grows as it arrives.
constexpr curl_off_t reserve_limit = 256 * 1024 * 1024;

struct Receiver {
    Transfer& transfer;
    const TransferSettings& settings;
    CURL* handle;
    HttpHeaderList head_lines; // of the head being received
    bool sets_cookie = false;
    std::string own_error; // a failure of the facility's own, in place of libcurl's text
    bool told_past_limit = false;
};

// The address a Location header leads to from the address just answered.
std::string redirect_target(CURL* handle, const std::string& location) {
    char* current = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &current);
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    char* resolved = nullptr;
    if (!url || !current || curl_url_set(url.get(), CURLUPART_URL, current, 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK ||
        curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK)
        return location;
    std::string target = resolved;
    curl_free(resolved);
    return target;
}

void tell_changed(Transfer& transfer) {
    if (transfer.on_changed)
        transfer.on_changed(transfer);
}

// Hands the final head over to the waiting send.
void deliver_head(Receiver& receiver) {
    long status = 0;
    curl_easy_getinfo(receiver.handle, CURLINFO_RESPONSE_CODE, &status);
    HttpResponseHead head;
    head.status = static_cast<std::uint16_t>(status);
    head.status_text = std::string(http_reason_phrase(status));
    head.headers = std::move(receiver.head_lines);
    char* final_url = nullptr;
    curl_easy_getinfo(receiver.handle, CURLINFO_EFFECTIVE_URL, &final_url);
    head.url = final_url ? final_url : receiver.transfer.url;
    curl_off_t length = -1;
    if (curl_easy_getinfo(receiver.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length > 0 && length <= reserve_limit && static_cast<std::uint64_t>(length) <= receiver.transfer.body_cap)
        receiver.transfer.received.reserve(static_cast<std::size_t>(length));
    {
        std::lock_guard lock(receiver.transfer.mutex);
        receiver.transfer.head = std::move(head);
        if (length > 0 && static_cast<std::uint64_t>(length) > receiver.transfer.small_body_limit)
            receiver.transfer.body_past_limit = true;
        receiver.transfer.changed.notify_all();
    }
    tell_changed(receiver.transfer);
}

// Ends one received head: a redirect goes on (its cookies are kept), the final head is handed over.
bool end_of_head(Receiver& receiver) {
    long status = 0;
    curl_easy_getinfo(receiver.handle, CURLINFO_RESPONSE_CODE, &status);
    if (status < 200)
        return true; // an interim answer; the real one follows
    if (receiver.sets_cookie)
        receiver.settings.jar.changed();
    auto location = std::ranges::find(receiver.head_lines, std::string("location"),
                                      &std::pair<std::string, std::string>::first);
    if (status >= 300 && status < 400 && status != 304 && location != receiver.head_lines.end() &&
        !location->second.empty()) {
        long redirects = 0;
        curl_easy_getinfo(receiver.handle, CURLINFO_REDIRECT_COUNT, &redirects);
        if (redirects >= redirect_limit)
            return true; // one redirect too many: libcurl fails the transfer
        std::string target = redirect_target(receiver.handle, location->second);
        if (!receiver.settings.scope.admits(target)) {
            receiver.own_error = "the redirect to " + target + " is not allowed";
            return false;
        }
        return true; // libcurl follows it
    }
    deliver_head(receiver);
    return true;
}

std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* user) {
    auto& receiver = *static_cast<Receiver*>(user);
    const std::size_t length = size * count;
    if (receiver.transfer.cancelled)
        return 0;
    std::string_view line(data, length);
    if (line.starts_with("HTTP/")) { // a new head begins
        receiver.head_lines.clear();
        receiver.sets_cookie = false;
        return length;
    }
    if (trim_blanks(line).empty())
        return end_of_head(receiver) ? length : 0;
    if ((line.front() == ' ' || line.front() == '\t') && !receiver.head_lines.empty()) {
        auto& value = receiver.head_lines.back().second; // a folded line continues the previous value
        value.append(" ").append(trim_blanks(line));
        return length;
    }
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return length;
    std::string name = ascii_lower(trim_blanks(line.substr(0, colon)));
    if (name == "set-cookie")
        receiver.sets_cookie = true;
    receiver.head_lines.emplace_back(std::move(name), std::string(trim_blanks(line.substr(colon + 1))));
    return length;
}

std::size_t receive_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& receiver = *static_cast<Receiver*>(user);
    if (receiver.transfer.cancelled)
        return 0;
    // Only this thread touches the body until the transfer is marked finished.
    auto& transfer = receiver.transfer;
    if (size * count > transfer.body_cap - transfer.received.size()) {
        receiver.own_error = std::string(held_body_too_long_text);
        return 0; // libcurl ends the transfer
    }
    transfer.received.append(data, size * count);
    if (transfer.received.size() > transfer.small_body_limit && !receiver.told_past_limit) {
        receiver.told_past_limit = true;
        {
            std::lock_guard lock(transfer.mutex);
            transfer.body_past_limit = true;
            transfer.changed.notify_all();
        }
        tell_changed(transfer);
    }
    return size * count;
}

int check_cancelled(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Receiver*>(user)->transfer.cancelled ? 1 : 0;
}

bool has_header(const HttpHeaderList& headers, std::string_view lower_name) {
    return std::ranges::any_of(headers,
                               [&](const auto& header) { return ascii_lower(header.first) == lower_name; });
}

// The header lines libcurl sends: ours, and empty ones that stop libcurl adding its own Expect and form type
// (an empty line removes a header that is not there without trace).
CurlHeaders header_lines(const Transfer& transfer) {
    CurlHeaders lines;
    for (const auto& [name, value] : transfer.headers)
        lines.append(name + (value.empty() ? ";" : ": " + value)); // "name;" sends an empty value
    lines.append("Expect:");
    if (!has_header(transfer.headers, "content-type"))
        lines.append("Content-Type:");
    return lines;
}

void set_method(CURL* handle, const Transfer& transfer) {
    if (transfer.method == "POST") {
        // A plain POST, so that a 301, 302 or 303 turns it into a GET as browsers do.
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
    } else if (transfer.method == "HEAD") {
        curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    } else if (transfer.method != "GET" || transfer.body) {
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, transfer.method.c_str());
    }
    if (transfer.body) {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body->size()));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, transfer.body->data());
    } else if (transfer.method == "POST") {
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
    }
}

void finish(Transfer& transfer, std::string error) {
    {
        std::lock_guard lock(transfer.mutex);
        transfer.finished = true;
        if (!error.empty())
            std::string().swap(transfer.received); // a failed body is never read: its memory goes now
        transfer.error = std::move(error);
        transfer.changed.notify_all();
    }
    tell_changed(transfer);
}

} // namespace

void run_transfer(Transfer& transfer, const TransferSettings& settings) {
    if (transfer.data_content) {
        HttpResponseHead head;
        head.status = 200;
        head.status_text = std::string(http_reason_phrase(200));
        head.headers = {{"content-type", transfer.data_content->media_type}};
        head.url = transfer.url;
        {
            std::lock_guard lock(transfer.mutex);
            transfer.head = std::move(head);
            transfer.received = std::move(transfer.data_content->body);
            transfer.body_past_limit = transfer.received.size() > transfer.small_body_limit;
            transfer.finished = true;
            transfer.changed.notify_all();
        }
        tell_changed(transfer);
        return;
    }
    auto handle = CurlEasy::create(); // the environment's proxies; loopback addresses never go through one
    if (!handle)
        return finish(transfer, handle.error());
    CURL* curl = handle->get();
    Receiver receiver{transfer, settings, curl, {}, false, {}, false};
    CurlHeaders headers = header_lines(transfer);
    CurlHeaders resolve;
    for (const auto& entry : settings.resolve_overrides)
        resolve.append(entry);

    curl_easy_setopt(curl, CURLOPT_URL, transfer.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, redirect_limit);
    set_method(curl, transfer);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    if (resolve.get())
        curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve.get());
    // No time-out: a connection attempt waits as long as the system lets it (0 would mean 300 seconds).
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, LONG_MAX / 1000);
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    // Every coding libcurl can decode is asked for, and bodies arrive decoded (the cap counts decoded bytes);
    // the head keeps the server's Content-Encoding and Content-Length.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &receive_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &receiver);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &receive_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &receiver);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &check_cancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &receiver);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    settings.jar.attach(curl);
    // Certificates are checked against the system's store, and nothing can relax that.

    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        bool has_head;
        {
            std::lock_guard lock(transfer.mutex);
            has_head = transfer.head.has_value();
        }
        if (!has_head)
            deliver_head(receiver); // its head ended the transfer, or it was a redirect left unfollowed
        return finish(transfer, {});
    }
    if (transfer.cancelled)
        return finish(transfer, std::string(transfer_cancelled_text));
    if (!receiver.own_error.empty())
        return finish(transfer, receiver.own_error);
    if (code == CURLE_TOO_MANY_REDIRECTS)
        return finish(transfer, "more than 10 redirects");
    return finish(transfer, handle->error_text(code));
}

} // namespace frame
