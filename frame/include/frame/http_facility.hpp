#pragma once
// The HTTP facility: pages send HTTP requests through the program, with one persistent cookie jar. A program
// registers http_facility_addon() after the single-instance add-on and grants the five operations with
// grant_http_facility(); the page side is httpFetch of @larkspur/frame.
//
// A request goes through three steps: start (prepare and check it, answer a request id), send (answer the
// head once the status line and headers of the final response have arrived, after redirects) and read the
// body (all bytes at once). Requests and bodies can be cancelled by their ids. A small body can come with the
// head in one step (send_reading_small_body). What a page started is released when its document goes away.
#include <frame/access_rules.hpp>
#include <frame/app.hpp>
#include <frame/result.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace frame {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

struct HttpRequestConfig {
    std::string method = "GET";
    std::string url;                 // an absolute address
    HttpHeaderList headers;          // as the page gathered them: names lower case, ordered, merged
    std::optional<std::string> data; // the body's bytes; none for a request without body
};

struct HttpResponseHead {
    std::uint16_t status = 0;
    std::string status_text; // the standard reason phrase; empty for a code without one
    HttpHeaderList headers;  // as received: names lower case, one pair per received line
    std::string url;         // the final address, after redirects
    std::uint64_t response_id = 0;
};

// A head, with the whole body when that was small and has arrived.
struct HttpResponseWithSmallBody {
    HttpResponseHead head;
    std::optional<std::string> body; // none: read it by head.response_id
};

struct HttpFacilityOptions {
    std::filesystem::path cookie_file; // loaded at open, written after responses that set cookies
    std::string origin;                // sent as Origin with every request ("larkspur://localhost")
    AddressScope scope;                // the http and https addresses requests may reach
    // "host:port:address" entries that send a host's connections to a fixed address (tests, by-hand checks).
    std::vector<std::string> resolve_overrides;
    // Told, from the writing thread, when the cookie file cannot be written (a folder at its name, a full or
    // read-only disk), with the system's text: at the first failure and at each one after a write that
    // succeeded, not again while it keeps failing. May be empty.
    std::function<void(const std::string& error)> cookie_file_not_saved;
};

// The event the HTTP facility's add-on sends every page, with the error text, when the cookie file could not be
// written.
inline constexpr const char* COOKIE_FILE_NOT_SAVED_EVENT = "frame://cookie-file-not-saved";

class HttpFacility {
  public:
    // Makes sure the cookie file's folder exists (private to the user), opens or creates the file and loads
    // the jar. A missing, empty or unreadable jar file gives an empty jar. Errors: the folder cannot be made
    // or the file cannot be opened.
    static Result<std::unique_ptr<HttpFacility>> open(HttpFacilityOptions options);
    // Writes the jar once more and waits for every write to end.
    ~HttpFacility();
    HttpFacility(const HttpFacility&) = delete;
    HttpFacility& operator=(const HttpFacility&) = delete;

    // Checks the scheme and the address, applies the header rules and keeps the request. data: addresses are
    // answered by the facility itself when sent.
    // owner: who starts it (a window's label), for release_owner.
    Result<std::uint64_t> start(HttpRequestConfig config, std::string owner = {});
    // Blocks until the final response's head has arrived; the body goes on arriving in the background.
    Result<HttpResponseHead> send(std::uint64_t request_id);
    // As send, then waits on until the body has ended or grown past body_limit bytes (at once when the head
    // declares a longer body). A body that ended whole within the limit comes with the head, and the response
    // is forgotten; any other is read with read_body as after send.
    Result<HttpResponseWithSmallBody> send_reading_small_body(std::uint64_t request_id,
                                                              std::size_t body_limit);
    // The same without blocking: done gets the answer once, on the transfer's thread (or at once on an error
    // found before sending). done must not block.
    using SendDone = std::function<void(Result<HttpResponseWithSmallBody>)>;
    void send_then(std::uint64_t request_id, std::size_t body_limit, SendDone done);
    // Blocks until the whole body has arrived, then hands it over and forgets the response.
    Result<std::string> read_body(std::uint64_t response_id);
    // Abandons a started or running request, or a body not yet read. Unknown ids are ignored.
    void cancel(std::uint64_t request_id);
    void cancel_body(std::uint64_t response_id);
    // Cancels every request and forgets every unread body of this owner.
    void release_owner(std::string_view owner);

    // Writes the jar now and waits for it (the facility also does so when it ends).
    void flush_cookies();

    struct State;

  private:
    explicit HttpFacility(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

// The facility as an add-on module: opens the facility with the program's cookie file (".cookies" in its data
// folder), its own origin and the scope granted to "http|fetch", and contributes the operations "http|fetch",
// "http|fetch_send", "http|fetch_read_body", "http|fetch_cancel" and "http|fetch_cancel_body".
// "http|fetch_send" also takes a whole request in place of an id (start and send in one call), and answers a
// body up to the asked bodyInlineLimit with the head, as base64. Larger bodies reach the page through the
// program's own scheme, by a one-time address. What a page started and has not read is released when its
// document goes.
AddOn http_facility_addon();

// Grants the facility's five operations, each with the scope of every http and https address.
void grant_http_facility(AccessRules& rules);

} // namespace frame
