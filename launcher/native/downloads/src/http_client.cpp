/*
 * Builds the shared client and the libcurl easy request that each transfer sends. HttpRequest sets
 * every option in its constructor and points libcurl's header, body and progress callbacks at
 * itself. send installs the caller's head and body handlers, runs the transfer and ranks how it
 * ended. The head reaches the head handler once, whichever comes first: the blank line ending the
 * final head, the first body piece, or a successful perform.
 */
#include "http_client.hpp"

#include <curl/curl.h>

#include <utility>

namespace larkspur::downloads {

frame::Result<std::shared_ptr<const HttpClient>> build_http_client(AddressKind address_kind) {
    // Fails when frame::curl_ready reports libcurl as unusable; the client itself only records the
    // address kind.
    if (!frame::curl_ready()) {
        return frame::fail("无法初始化 HTTP 客户端");
    }
    auto client = std::make_shared<HttpClient>();
    client->address_kind = address_kind;
    return std::shared_ptr<const HttpClient>(std::move(client));
}

HttpRequest::HttpRequest(const HttpClient& client, std::string_view address) {
    auto easy = frame::CurlEasy::create();
    if (!easy) {
        // Leaves m_easy empty, so no option is set and send reports that the request could not be
        // created.
        return;
    }
    m_easy = std::move(*easy);
    CURL* const handle = m_easy.get();
    // The list stays in m_headers for the request's whole lifetime, because libcurl keeps a
    // pointer to it rather than a copy.
    m_headers.append("Accept: application/octet-stream,*/*;q=0.9");
    m_headers.append("Accept-Language: zh-CN,zh;q=0.9,en;q=0.8");
    m_headers.append("Connection: keep-alive");
    const std::string url(address);
    // libcurl copies string options, so the local url and the temporary user-agent string may go
    // away after each call.
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, m_headers.get());
    curl_easy_setopt(handle, CURLOPT_USERAGENT, std::string(USER_AGENT).c_str());
    // A checked https address may never be fetched over http; a loopback address may use either
    // scheme.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR,
                     client.address_kind == AddressKind::https ? "https" : "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, static_cast<long>(MAX_REDIRECTS));
    // Whatever the first scheme, every redirect target must be https.
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(RESPONSE_TIMEOUT.count()));
    // No byte for 300 seconds, while waiting for the response or for the next part of its body, fails it.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(RESPONSE_TIMEOUT.count()));
    curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, static_cast<long>(READ_BUFFER_BYTES));
    curl_easy_setopt(handle, CURLOPT_TCP_KEEPALIVE, 1L);
    // Only heads of the server's answers reach the header callback, never that of a proxy's tunnel.
    curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &HttpRequest::receive_header);
    // Each callback receives this object's address, so the object must stay where it was built;
    // with copying deleted and no move declared, it cannot be moved.
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &HttpRequest::receive_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &HttpRequest::check_progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    // Without this, libcurl would not call check_progress, and the stop test would only be seen
    // when body data arrives.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

HttpRequest build_get_request(const HttpClient& client, std::string_view address) {
    // Returning the prvalue relies on guaranteed copy elision, since the type has neither a copy
    // nor a move constructor.
    return HttpRequest(client, address); // built in place: the handle's callbacks keep its address
}

HttpRequest::~HttpRequest() = default;

void HttpRequest::set_range(std::uint64_t first, std::uint64_t last) {
    // Both ends are inclusive: set_range(0, 1023) sends "0-1023" and asks for 1024 bytes.
    m_range = std::to_string(first) + "-" + std::to_string(last);
    if (m_easy) {
        curl_easy_setopt(m_easy.get(), CURLOPT_RANGE, m_range.c_str());
    }
}

void HttpRequest::set_total_timeout(std::chrono::milliseconds timeout) {
    if (m_easy) {
        // The connect bound is set to the same value, so the whole request, connecting included,
        // stays within the one limit.
        curl_easy_setopt(m_easy.get(), CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count()));
        curl_easy_setopt(m_easy.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    }
}

void HttpRequest::set_stop_test(std::function<bool()> stop_test) {
    m_stop_test = std::move(stop_test);
}

bool HttpRequest::deliver_head() {
    // Later calls within one send repeat the first verdict without calling the handler again.
    if (m_head_delivered) {
        return !m_refused;
    }
    m_head_delivered = true;
    curl_easy_getinfo(m_easy.get(), CURLINFO_RESPONSE_CODE, &m_head.status);
    curl_off_t length = -1;
    // libcurl reports an unknown length as -1, which leaves content_length empty.
    if (curl_easy_getinfo(m_easy.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        m_head.content_length = static_cast<std::uint64_t>(length);
    }
    curl_header* header = nullptr;
    // Index 0 with request -1 reads the header of the last response of the transfer, the one after
    // all redirects.
    if (curl_easy_header(m_easy.get(), "Content-Range", 0, CURLH_HEADER, -1, &header) == CURLHE_OK &&
        header != nullptr && header->value != nullptr) {
        m_head.content_range = header->value;
    }
    // A missing or empty head handler accepts every head.
    m_refused = m_on_head != nullptr && *m_on_head && !(*m_on_head)(m_head);
    return !m_refused;
}

std::size_t HttpRequest::receive_header(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<HttpRequest*>(self);
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    // libcurl calls this once per header line; only the blank line that closes a head matters
    // here.
    if (line != "\r\n" && line != "\n") {
        return length; // not yet the end of a head
    }
    long status = 0;
    curl_easy_getinfo(request.m_easy.get(), CURLINFO_RESPONSE_CODE, &status);
    if (status < 200) {
        return length; // an interim answer; the real one follows
    }
    // A 3xx with a Location header is skipped because another head may follow; a 3xx without one
    // is treated as final.
    curl_header* location = nullptr;
    if (status >= 300 && status < 400 &&
        curl_easy_header(request.m_easy.get(), "Location", 0, CURLH_HEADER, -1, &location) == CURLHE_OK) {
        return length; // a redirect the client follows (or refuses); a body it keeps still brings the head
    }
    // The head is handed on as soon as it is complete, before any byte of the body has arrived.
    return request.deliver_head() ? length : 0;
}

std::size_t HttpRequest::receive_body(char* data, std::size_t size, std::size_t count, void* self) {
    auto& request = *static_cast<HttpRequest*>(self);
    const std::size_t length = size * count;
    // This covers heads the header callback skipped. Returning 0 differs from length, so libcurl
    // treats it as a write error and aborts.
    if (!request.deliver_head()) {
        return 0;
    }
    // Checked before each piece, so a stop takes effect before any more bytes reach the body
    // handler.
    if (request.m_stop_test && request.m_stop_test()) {
        request.m_stopped = true;
        return 0;
    }
    // Whatever one read brought (at most READ_BUFFER_BYTES) goes on at once, so progress follows the bytes as
    // they arrive, also on a slow link.
    if (request.m_on_body != nullptr && *request.m_on_body && !(*request.m_on_body)({data, length})) {
        request.m_refused = true;
        return 0;
    }
    return length;
}

int HttpRequest::check_progress(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
    auto& request = *static_cast<HttpRequest*>(self);
    if (request.m_stop_test && request.m_stop_test()) {
        request.m_stopped = true;
        // A non-zero return makes libcurl abort the transfer.
        return 1;
    }
    return 0;
}

HttpRequest::Outcome HttpRequest::send(const HeadHandler& on_head, const BodyHandler& on_body) {
    Outcome outcome;
    if (!m_easy) {
        outcome.error_text = "无法创建 HTTP 请求";
        return outcome;
    }
    // The handlers are held only by pointer, so they must live until send returns; both pointers
    // are cleared at the end.
    m_on_head = &on_head;
    m_on_body = &on_body;
    // All per-send state is reset, so the same request can be sent again with new handlers.
    m_head_delivered = false;
    m_refused = false;
    m_stopped = false;
    m_head = {};
    m_easy.clear_error();
    const CURLcode code = curl_easy_perform(m_easy.get());
    if (code == CURLE_OK) {
        deliver_head(); // an empty body reaches no body handler before this
    }
    outcome.head = m_head;
    // The flags rank before the code: aborting from a callback also makes perform fail, but that
    // is reported as refused or stopped, not as failed.
    if (m_refused) {
        outcome.ending = Ending::refused_by_handler;
    } else if (m_stopped) {
        outcome.ending = Ending::stopped_by_test;
    } else if (code != CURLE_OK) {
        outcome.ending = Ending::failed;
        outcome.error_text = m_easy.error_text(code);
    } else {
        outcome.ending = Ending::complete;
    }
    m_on_head = nullptr;
    m_on_body = nullptr;
    return outcome;
}

} // namespace larkspur::downloads
