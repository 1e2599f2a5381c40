/*
 * Serves test files over loopback HTTP. The constructor binds a system-chosen port and starts an
 * accept thread, which gives each connection its own thread running handle_connection. That
 * handler reads one request, records it and looks up the ServedFile that serve registered for the
 * exact target. It then answers with 404, a redirect, the size probe's answer, or a whole or
 * ranged body shaped by the file's fault settings. One mutex guards the files, recorded requests,
 * open sockets and connection threads. The destructor uses m_stopping, the condition variable and
 * socket shutdowns to wake blocked threads before joining them.
 */
#include "test_http_server.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace larkspur::testing {
namespace {

std::string lower_case(std::string text) {
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return text;
}

std::string trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return std::string(text);
}

bool send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
        // SIGPIPE. The loop resends whatever a partial send left over.
        const ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

std::optional<RecordedRequest> read_request(int socket) {
    std::string received;
    char buffer[4096];
    // Reads until the blank line that ends the head; any body bytes after it are ignored. A closed
    // or failed connection yields no request.
    while (received.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            return std::nullopt;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    RecordedRequest request;
    std::size_t line_start = 0;
    bool first_line = true;
    // The loop stops at the empty line, which the search above guarantees is present. The first
    // line gives the method and target: GET /tool.bin HTTP/1.1 gives GET and /tool.bin.
    while (true) {
        const std::size_t line_end = received.find("\r\n", line_start);
        const std::string line = received.substr(line_start, line_end - line_start);
        line_start = line_end + 2;
        if (line.empty()) {
            break;
        }
        if (first_line) {
            const std::size_t first_space = line.find(' ');
            const std::size_t second_space = line.find(' ', first_space + 1);
            request.method = line.substr(0, first_space);
            request.target = line.substr(first_space + 1, second_space - first_space - 1);
            first_line = false;
        } else if (const std::size_t colon = line.find(':'); colon != std::string::npos) {
            request.headers[lower_case(line.substr(0, colon))] =
                trimmed(std::string_view(line).substr(colon + 1));
        }
    }
    return request;
}

// "bytes=a-b" or "bytes=a-"
std::optional<std::pair<std::uint64_t, std::uint64_t>> parse_range(const std::string& header,
                                                                   std::uint64_t size) {
    if (!header.starts_with("bytes=")) {
        return std::nullopt;
    }
    const std::size_t dash = header.find('-');
    if (dash == std::string::npos) {
        return std::nullopt;
    }
    const std::uint64_t first = std::stoull(header.substr(6, dash - 6));
    const std::string last_text = header.substr(dash + 1);
    // An open end means the last byte, and any end past the file is clamped: with size 100,
    // bytes=40- and bytes=40-500 both give 40 to 99.
    std::uint64_t last = last_text.empty() ? size - 1 : std::stoull(last_text);
    last = std::min<std::uint64_t>(last, size - 1);
    return std::make_pair(first, last);
}

std::string head_text(int status, std::string_view reason, const std::vector<std::string>& headers) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    for (const std::string& header : headers) {
        text += header + "\r\n";
    }
    // Every answer closes the connection, since each connection carries one request.
    text += "Connection: close\r\n\r\n";
    return text;
}

// Gives the reason phrase for the configurable status of whole-file answers; unlisted codes get a
// placeholder phrase.
std::string_view reason_for(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    default:
        return "Other";
    }
}

} // namespace

std::size_t count_requests(const std::vector<RecordedRequest>& requests, bool probes) {
    std::size_t count = 0;
    for (const auto& request : requests) {
        // A request counts as a probe only when its Range is exactly bytes=0-0.
        count += (request.header("range") == "bytes=0-0") == probes ? 1 : 0;
    }
    return count;
}

std::string patterned_bytes(std::size_t size, std::uint32_t seed) {
    std::string bytes(size, '\0');
    // The seed only sets the starting state, so the same size and seed always give the same bytes.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t index = 0; index < size; ++index) {
        // Each byte is the top eight bits of the next linear congruential state.
        state = state * 1664525u + 1013904223u;
        bytes[index] = static_cast<char>(state >> 24);
    }
    return bytes;
}

TestHttpServer::TestHttpServer() {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname reads back after bind.
    address.sin_port = 0;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 64) != 0) {
        throw std::runtime_error("test server cannot listen on 127.0.0.1");
    }
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The accept thread starts last, once m_listener and m_port are set.
    m_accept_thread = std::thread([this] { accept_connections(); });
}

TestHttpServer::~TestHttpServer() {
    // Order matters here. The flag and notify wake any handler in pause, and shutting the listener
    // ends the blocking accept4. Joining the accept thread before walking the socket list means no
    // connection is added afterwards.
    m_stopping.store(true);
    m_stop_signal.notify_all();
    ::shutdown(m_listener, SHUT_RDWR);
    m_accept_thread.join();
    ::close(m_listener);
    {
        // Shutting each open socket ends handlers blocked in recv or send, so the joins below can
        // finish. The handlers close the sockets themselves.
        std::lock_guard lock(m_mutex);
        for (const int socket : m_open_sockets) {
            ::shutdown(socket, SHUT_RDWR);
        }
    }
    for (std::thread& thread : m_connection_threads) {
        thread.join();
    }
}

void TestHttpServer::serve(const std::string& path, ServedFile file) {
    std::lock_guard lock(m_mutex);
    // Files are held as shared pointers to const, so a handler keeps the version it looked up even
    // if serve replaces the path meanwhile.
    m_files[path] = std::make_shared<const ServedFile>(std::move(file));
}

std::string TestHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<RecordedRequest> TestHttpServer::requests() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the caller can read it while handlers keep
    // appending.
    return m_requests;
}

void TestHttpServer::clear_requests() {
    std::lock_guard lock(m_mutex);
    m_requests.clear();
}

bool TestHttpServer::pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    // The predicate makes wait_for return true as soon as stopping is set, so a pause ends early
    // on shutdown and reports false.
    return !m_stop_signal.wait_for(lock, duration, [this] { return m_stopping.load(); });
}

bool TestHttpServer::wait_before_body(const ServedFile& file) {
    if (!pause(file.body_delay)) {
        return false;
    }
    // With a gate, polls every 5 ms until the gate opens, still giving up as soon as the server
    // stops.
    while (file.body_gate && !file.body_gate->load()) {
        if (!pause(std::chrono::milliseconds(5))) {
            return false;
        }
    }
    return true;
}

void TestHttpServer::accept_connections() {
    while (!m_stopping.load()) {
        const int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept is retried unless the server is stopping; shutting the listener ends
        // this loop that way.
        if (socket < 0) {
            if (m_stopping.load()) {
                return;
            }
            continue;
        }
        std::lock_guard lock(m_mutex);
        // Checked again under the lock, so a connection accepted during shutdown is closed instead
        // of getting a thread.
        if (m_stopping.load()) {
            ::close(socket);
            return;
        }
        m_open_sockets.push_back(socket);
        m_connection_threads.emplace_back([this, socket] { handle_connection(socket); });
    }
}

void TestHttpServer::handle_connection(int socket) {
    const std::optional<RecordedRequest> request = read_request(socket);
    std::shared_ptr<const ServedFile> file;
    if (request) {
        std::lock_guard lock(m_mutex);
        // Every readable request is recorded before it is answered, including those that end in
        // 404.
        m_requests.push_back(*request);
        // Lookup uses the exact request target, so a query string names a different path.
        if (const auto found = m_files.find(request->target); found != m_files.end()) {
            file = found->second;
        }
    }
    const auto finish = [&] {
        std::lock_guard lock(m_mutex);
        // The socket leaves the open list under the lock before it is closed, so the destructor
        // never shuts down a descriptor number that has already been reused.
        std::erase(m_open_sockets, socket);
        ::close(socket);
    };
    if (!request) {
        finish();
        return;
    }
    if (!file) {
        send_all(socket, head_text(404, "Not Found", {"Content-Length: 0"}));
        finish();
        return;
    }
    if (!file->redirect_to.empty()) {
        send_all(socket, head_text(302, "Found", {"Location: " + file->redirect_to, "Content-Length: 0"}));
        finish();
        return;
    }

    const std::string& body = file->body;
    const std::uint64_t size = body.size();
    const std::string range_header = request->header("range");
    const bool is_probe = range_header == "bytes=0-0";
    // Without Content-Length, the body ends when the connection closes. cut_whole_after sends only
    // that many bytes: 10 of a 100-byte body.
    const auto send_whole = [&] {
        std::vector<std::string> headers{"Content-Type: application/octet-stream"};
        if (file->declare_length) {
            headers.push_back("Content-Length: " + std::to_string(size));
        }
        send_all(socket, head_text(file->status, reason_for(file->status), headers));
        if (!wait_before_body(*file)) {
            return;
        }
        const std::size_t sent_bytes =
            std::min<std::size_t>(body.size(), file->cut_whole_after.value_or(body.size()));
        send_all(socket, std::string_view(body).substr(0, sent_bytes));
    };

    if (is_probe) {
        switch (file->probe) {
        case ProbeAnswer::whole_file_200:
            send_whole();
            break;
        case ProbeAnswer::never:
            pause(std::chrono::minutes(10));
            break;
        case ProbeAnswer::partial:
        case ProbeAnswer::without_content_range:
        case ProbeAnswer::unknown_total: {
            if (size == 0) {
                send_all(socket, head_text(416, "Range Not Satisfiable",
                                           {"Content-Range: bytes */0", "Content-Length: 0"}));
                break;
            }
            std::vector<std::string> headers{"Content-Length: 1"};
            if (file->probe == ProbeAnswer::partial) {
                const std::string total =
                    file->probe_total_text.empty() ? std::to_string(size) : file->probe_total_text;
                headers.push_back("Content-Range: bytes 0-0/" + total);
            } else if (file->probe == ProbeAnswer::unknown_total) {
                headers.push_back("Content-Range: bytes 0-0/*");
            }
            send_all(socket, head_text(206, "Partial Content", headers));
            // The single body byte follows probe_body_delay and is skipped if the server stops
            // meanwhile.
            if (pause(file->probe_body_delay)) {
                send_all(socket, body.substr(0, 1));
            }
            break;
        }
        }
        finish();
        return;
    }

    const auto range = range_header.empty() ? std::nullopt : parse_range(range_header, size);
    // No Range header, a value not in the bytes=a-b form, or whole_file_200 gives the whole file
    // with the file's status.
    if (!range || file->ranges == RangeAnswer::whole_file_200) {
        send_whole();
        finish();
        return;
    }
    auto [first, last] = *range;
    // Worked for size 100 and bytes=0-49. For partial, declared and sent are both 50. fewer_bytes
    // makes last 24 and both counts 25. cut_mid_body keeps Content-Length 50 but sends 25.
    // other_offset moves first to 25 and last to 74. other_total names 101 as the total.
    std::uint64_t declared = last - first + 1;
    std::uint64_t sent = declared;
    std::uint64_t named_total = size;
    if (file->ranges == RangeAnswer::fewer_bytes) {
        last = first + declared / 2 - 1;
        declared = sent = last - first + 1;
    } else if (file->ranges == RangeAnswer::cut_mid_body) {
        sent = declared / 2;
    } else if (file->ranges == RangeAnswer::other_offset) {
        // the same length from the start of the file, or from its middle for the first range
        first = first == 0 ? size / 2 - declared / 2 : 0;
        last = first + declared - 1;
    } else if (file->ranges == RangeAnswer::other_total) {
        named_total = size + 1;
    }
    std::vector<std::string> headers{"Content-Length: " + std::to_string(declared)};
    // without_content_range sends the asked-for bytes with only Content-Length.
    if (file->ranges != RangeAnswer::without_content_range) {
        headers.push_back("Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                          std::to_string(named_total));
    }
    send_all(socket, head_text(206, "Partial Content", headers));
    if (wait_before_body(*file)) {
        // The body is cut from first, so a moved offset sends bytes from the new place, which
        // patterned_bytes makes visible in a comparison.
        send_all(socket, std::string_view(body).substr(first, sent));
    }
    finish();
}

} // namespace larkspur::testing
