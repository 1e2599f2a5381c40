/*
 * Runs the HTTP facility's transfers. start checks a request and keeps it under a new id.
 * send_then marks it sent and runs it on the blocking pool, while read_body, cancel and
 * release_owner take it out of the map again. State holds the options, the cookie jar and, under
 * one mutex, the id map and a count of pool tasks. Each transfer's on_changed answers its send
 * once, with the head alone or with a small whole body. The destructor cancels every kept transfer
 * and waits for the running ones before the jar's last write.
 */
#include "ascii_text.hpp"
#include "header_rules.hpp"
#include "http_transfer.hpp"

#include <frame/async_runtime.hpp>
#include <frame/http_facility.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <future>
#include <map>

namespace frame {

struct HttpFacility::State {
    HttpFacilityOptions options;
    std::unique_ptr<CookieJar> jar;

    std::mutex mutex;
    std::condition_variable transfers_ended;
    // Each start takes the next value, so the ids only grow and begin at 1.
    std::uint64_t next_id = 1;
    std::map<std::uint64_t, std::shared_ptr<Transfer>> transfers; // started, sent or with a body not yet read
    int running = 0;                                              // transfers on the pool

    // Returning a shared pointer keeps the transfer alive for the caller even if another thread
    // forgets the id meanwhile.
    std::shared_ptr<Transfer> find(std::uint64_t id) {
        std::lock_guard lock(mutex);
        auto found = transfers.find(id);
        return found == transfers.end() ? nullptr : found->second;
    }
    // This drops only the map's reference: a running transfer stays alive through the copy its
    // pool task holds.
    void forget(std::uint64_t id) {
        std::lock_guard lock(mutex);
        transfers.erase(id);
    }
};

namespace {

std::string upper_case(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The standard methods in upper case, whatever case they were given in; other methods as they are.
std::string normalise_method(std::string_view method) {
    static constexpr std::array<std::string_view, 6> standard = {"DELETE",  "GET",  "HEAD",
                                                                 "OPTIONS", "POST", "PUT"};
    std::string upper = upper_case(method);
    // Example: "get" becomes "GET", while "patch" stays "patch" because it is not in the list.
    return std::ranges::find(standard, upper) != standard.end() ? upper : std::string(method);
}

std::string scheme_of(std::string_view address) {
    auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme = ascii_lower(address.substr(0, colon));
    bool valid =
        std::isalpha(static_cast<unsigned char>(scheme.front())) && std::ranges::all_of(scheme, [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        });
    return valid ? scheme : std::string();
}

// The address as libcurl reads it, in its normal form. Errors: no valid http or https address.
Result<std::string> normalise_http_address(const std::string& address) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), &curl_url_cleanup);
    if (!url)
        return fail("the HTTP client cannot be initialised");
    if (CURLUcode code = curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0); code != CURLUE_OK)
        return fail("invalid address " + address + ": " + curl_url_strerror(code));
    char* normal = nullptr;
    // Reading the whole address back yields libcurl's normal form, which the scope check and the
    // transfer see instead of the page's text.
    if (curl_url_get(url.get(), CURLUPART_URL, &normal, 0) != CURLUE_OK || !normal)
        return fail("invalid address " + address);
    std::string text = normal;
    // The text from curl_url_get belongs to libcurl and goes back through curl_free once it has
    // been copied.
    curl_free(normal);
    return text;
}

} // namespace

HttpFacility::HttpFacility(std::unique_ptr<State> state) : m_state(std::move(state)) {}

Result<std::unique_ptr<HttpFacility>> HttpFacility::open(HttpFacilityOptions options) {
    auto jar = CookieJar::open(options.cookie_file, options.cookie_file_not_saved);
    if (!jar)
        return fail(jar.error());
    auto state = std::make_unique<State>();
    state->options = std::move(options);
    state->jar = std::move(*jar);
    return std::unique_ptr<HttpFacility>(new HttpFacility(std::move(state)));
}

// The cancelled flags are set and running is awaited under the state mutex; the jar is reset only
// afterwards, so no transfer uses it during its last write.
HttpFacility::~HttpFacility() {
    std::unique_lock lock(m_state->mutex);
    for (auto& [id, transfer] : m_state->transfers)
        transfer->cancelled = true;
    m_state->transfers_ended.wait(lock, [this] { return m_state->running == 0; });
    lock.unlock();
    m_state->jar.reset(); // writes the jar once more and waits for it
}

Result<std::uint64_t> HttpFacility::start(HttpRequestConfig config, std::string owner) {
    auto transfer = std::make_shared<Transfer>();
    transfer->method = normalise_method(config.method);
    // The method is checked as a header name with an empty value, so it must be a non-empty token
    // with no spaces or separators.
    if (auto valid = check_header(transfer->method, ""); !valid)
        return fail("invalid method: " + config.method);
    for (const auto& [name, value] : config.headers)
        if (auto valid = check_header(name, value); !valid)
            return fail(valid.error());

    const std::string scheme = scheme_of(config.url);
    // A data: address is decoded here at start, so a malformed one fails before any send.
    if (scheme == "data") {
        auto content = decode_data_address(config.url);
        if (!content)
            return fail(content.error());
        transfer->data_content = std::move(*content);
        transfer->url = config.url;
    } else if (scheme == "http" || scheme == "https") {
        auto address = normalise_http_address(config.url);
        if (!address)
            return fail(address.error());
        // The scope judges the normalised address, not the text the page gave.
        if (!m_state->options.scope.admits(*address))
            return fail("the address " + *address + " is not allowed");
        transfer->url = std::move(*address);
    } else {
        return fail("the scheme of " + config.url +
                    " is not supported: only http and https requests are sent, and data addresses answered");
    }
    // has_body is read before config.data is moved into the transfer.
    const bool has_body = config.data.has_value();
    transfer->headers =
        apply_header_rules(transfer->method, config.headers, has_body, m_state->options.origin);
    transfer->body = std::move(config.data);
    transfer->owner = std::move(owner);

    // The id is taken and the transfer stored under one lock, so two starts never share an id.
    std::lock_guard lock(m_state->mutex);
    const std::uint64_t id = m_state->next_id++;
    m_state->transfers.emplace(id, std::move(transfer));
    return id;
}

Result<HttpResponseHead> HttpFacility::send(std::uint64_t request_id) {
    // A limit of 0 answers as soon as the head is there, with no body.
    auto sent = send_reading_small_body(request_id, 0);
    if (!sent)
        return fail(sent.error());
    return std::move(sent->head);
}

Result<HttpResponseWithSmallBody> HttpFacility::send_reading_small_body(std::uint64_t request_id,
                                                                        std::size_t body_limit) {
    // get blocks until done sets the promise. done runs on the pool thread, or right here for an
    // unknown or already sent id.
    std::promise<Result<HttpResponseWithSmallBody>> answer;
    auto answered = answer.get_future();
    send_then(request_id, body_limit,
              [&answer](Result<HttpResponseWithSmallBody> outcome) { answer.set_value(std::move(outcome)); });
    return answered.get();
}

void HttpFacility::send_then(std::uint64_t request_id, std::size_t body_limit, SendDone done) {
    auto transfer = m_state->find(request_id);
    // An id that was never started, or was already read, cancelled or released, is answered at
    // once on the calling thread.
    if (!transfer)
        return done(fail("no request with id " + std::to_string(request_id)));
    {
        std::lock_guard lock(transfer->mutex);
        // sent is tested and set under the transfer's mutex, so when one id is sent twice only the
        // first send goes on.
        if (transfer->sent)
            return done(fail("the request with id " + std::to_string(request_id) + " was sent already"));
        transfer->sent = true;
        transfer->small_body_limit = body_limit;
    }
    // A raw pointer suffices, because the destructor waits for running to reach 0 before State
    // goes.
    State* state = m_state.get();
    // Answers once, on the transfer's thread: when the head has arrived and, with a limit, the body has ended
    // or outgrown it; or when the transfer failed before its head.
    transfer->on_changed = [state, request_id, body_limit, done = std::move(done),
                            answered = false](Transfer& changed) mutable {
        std::unique_lock lock(changed.mutex);
        // With a limit, the answer waits until the body ends or outgrows it. Example: with a limit
        // of 1000, a head and 400 bytes of an unfinished body, nothing is answered yet.
        const bool body_settled = body_limit == 0 || changed.finished || changed.body_past_limit;
        // answered turns every later call into a no-op; a transfer that finished without a head is
        // still answered, as a failure.
        if (answered || !(changed.finished || (changed.head && body_settled)))
            return;
        answered = true;
        if (!changed.head) {
            std::string error = changed.error;
            // The transfer's mutex is released before forget takes the state mutex and before done
            // runs the caller's code.
            lock.unlock();
            state->forget(request_id);
            return done(fail(std::move(error)));
        }
        HttpResponseWithSmallBody sent{*changed.head, std::nullopt};
        sent.head.response_id = request_id; // the body is read under the request's own id
        // A body that failed part way is left for read_body, which reports the failure as after send.
        if (body_limit > 0 && changed.finished && !changed.body_past_limit && changed.error.empty()) {
            sent.body = std::move(changed.received);
            lock.unlock();
            // Once the whole body has gone with the head, nothing is left under this id; otherwise
            // the id stays for read_body or cancel_body.
            state->forget(request_id);
        } else {
            lock.unlock();
        }
        done(std::move(sent));
    };
    {
        std::lock_guard lock(m_state->mutex);
        // running counts the task before it is spawned, so the destructor cannot see 0 while the
        // task is still pending.
        ++m_state->running;
    }
    spawn_blocking([state, transfer] {
        // The settings refer to the jar and options in State, which stay alive until running is
        // back at 0.
        TransferSettings settings{*state->jar, state->options.scope, state->options.resolve_overrides};
        run_transfer(*transfer, settings);
        transfer->on_changed = nullptr; // what it holds goes now, not with the last reference to the transfer
        std::lock_guard lock(state->mutex);
        if (--state->running == 0)
            state->transfers_ended.notify_all();
    });
}

Result<std::string> HttpFacility::read_body(std::uint64_t response_id) {
    auto transfer = m_state->find(response_id);
    if (!transfer)
        return fail("no response with id " + std::to_string(response_id));
    std::unique_lock lock(transfer->mutex);
    // Only send_then starts a transfer running, so waiting on an unsent one would never end.
    if (!transfer->sent)
        return fail("the request with id " + std::to_string(response_id) + " was not sent");
    // After finished, received is moved out and the id is forgotten, so a body is read whole and
    // at most once.
    transfer->changed.wait(lock, [&] { return transfer->finished; });
    std::string error = transfer->error;
    std::string body = std::move(transfer->received);
    lock.unlock();
    m_state->forget(response_id);
    // An error raised during the body is reported here, after send has already answered with the
    // head.
    if (!error.empty())
        return fail(std::move(error));
    return body;
}

void HttpFacility::cancel(std::uint64_t request_id) {
    cancel_body(request_id); // one id names the request and its response
}

void HttpFacility::cancel_body(std::uint64_t response_id) {
    if (auto transfer = m_state->find(response_id)) {
        // The running transfer is left to see the flag, and forgetting the id stops any later call
        // from finding it.
        transfer->cancelled = true;
        m_state->forget(response_id);
    }
}

void HttpFacility::release_owner(std::string_view owner) {
    std::lock_guard lock(m_state->mutex);
    for (auto entry = m_state->transfers.begin(); entry != m_state->transfers.end();) {
        if (entry->second->owner == owner) {
            entry->second->cancelled = true;
            // erase returns the next entry, which keeps the loop valid; every transfer of the
            // owner is cancelled and dropped, whether sent or not.
            entry = m_state->transfers.erase(entry);
        } else {
            ++entry;
        }
    }
}

void HttpFacility::flush_cookies() {
    m_state->jar->flush();
}

void grant_http_facility(AccessRules& rules) {
    for (const char* operation : {"http|fetch", "http|fetch_send", "http|fetch_read_body",
                                  "http|fetch_cancel", "http|fetch_cancel_body"}) {
        rules.granted.emplace(operation);
        rules.scopes[operation] = AddressScope{{"https://*", "http://*"}, {}};
    }
}

} // namespace frame
