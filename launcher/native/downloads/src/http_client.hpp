#pragma once
// The HTTP client of one download (libcurl): its settings, and one GET request with the download's headers.
#include <larkspur/downloads/download_address.hpp>

#include <frame/curl_easy.hpp>
#include <frame/result.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace larkspur::downloads {

// Reads of a response body and each wait for a response are bounded by this; a whole transfer is not.
inline constexpr std::chrono::seconds RESPONSE_TIMEOUT{300};
// One read takes at most this many bytes: the receive buffer of each stream.
inline constexpr std::size_t READ_BUFFER_BYTES = 262'144;
inline constexpr int MAX_REDIRECTS = 10;
inline constexpr std::string_view USER_AGENT = "Mozilla/5.0";

// Shared by the download's attempts, probes and range threads; read-only once built. Proxies come from the
// environment (frame::CurlEasy); loopback addresses never go through one.
struct HttpClient {
    AddressKind address_kind = AddressKind::https;
};

frame::Result<std::shared_ptr<const HttpClient>> build_http_client(AddressKind address_kind);

struct ResponseHead {
    long status = 0;
    std::optional<std::uint64_t> content_length; // declared length of the body, when exactly known
    std::optional<std::string> content_range;    // raw header value of the final response
};

// "HTTP " + the status code + " " + its reason phrase ("HTTP 404 Not Found").
std::string http_status_text(long status);

// One GET of the address. Headers: Accept, Accept-Language and Connection, then the user agent. Redirects are
// followed (at most 10) but only to https addresses, so a checked download can never be moved onto plain
// http.
class HttpRequest {
  public:
    HttpRequest(const HttpClient& client, std::string_view address);
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    void set_range(std::uint64_t first, std::uint64_t last);
    // A bound on the whole request, replacing the client's response time-out.
    void set_total_timeout(std::chrono::milliseconds timeout);
    // Polled before each chunk and at least once a second while waiting; true ends the transfer.
    void set_stop_test(std::function<bool()> stop_test);

    enum class Ending { complete, refused_by_handler, stopped_by_test, failed };
    struct Outcome {
        Ending ending = Ending::failed;
        ResponseHead head;
        std::string error_text; // the client's text when ending is failed
    };
    // Called once with the final response's head as soon as it is complete, before its body; false ends the
    // transfer without reading the body.
    using HeadHandler = std::function<bool(const ResponseHead&)>;
    // Called with each piece of the body as it arrives, at most READ_BUFFER_BYTES long (the client's receive
    // buffer); false ends the transfer.
    using BodyHandler = std::function<bool(std::span<const char>)>;

    Outcome send(const HeadHandler& on_head, const BodyHandler& on_body);

  private:
    static std::size_t receive_header(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t receive_body(char* data, std::size_t size, std::size_t count, void* self);
    static int check_progress(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
    bool deliver_head();

    frame::CurlEasy m_easy;
    frame::CurlHeaders m_headers;
    std::string m_range;
    std::function<bool()> m_stop_test;
    const HeadHandler* m_on_head = nullptr;
    const BodyHandler* m_on_body = nullptr;
    bool m_head_delivered = false;
    bool m_refused = false;
    bool m_stopped = false;
    ResponseHead m_head;
};

// The GET every request of a download starts from (probe, one stream, each range); an address the client
// cannot read still gives a request, which fails when sent.
HttpRequest build_get_request(const HttpClient& client, std::string_view address);

} // namespace larkspur::downloads
