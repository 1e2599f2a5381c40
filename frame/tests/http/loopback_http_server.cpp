/*
 * Runs a small HTTP/1.1 server on the loopback interface for tests. The constructor binds a free
 * port and starts an acceptor thread. The acceptor polls the listener and gives each accepted
 * connection its own thread. Each connection thread reads one request, stores a copy, asks the
 * handler for a response and sends it with Connection: close. m_mutex guards m_requests, which
 * connection threads append to while tests read it. The destructor sets m_stopping, joins the
 * acceptor and then joins every connection thread, so a handler still running keeps it waiting.
 */
#include "loopback_http_server.hpp"

#include <algorithm>
#include <arpa/inet.h>
#include <cctype>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace frame::testing {
namespace {

// Lowers each byte before comparing, and ranges::equal also requires equal lengths, so "Host" and
// "Hostname" differ. The cast to unsigned char keeps bytes above 127 out of tolower's undefined
// negative range.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool send_all(int socket, std::string_view bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a send to a peer that has already closed return an error instead of
        // raising SIGPIPE, which would end the test process.
        ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        // send may take only part of the bytes, so the sent prefix is dropped and the rest is sent
        // on the next pass. A zero or negative return stops with false.
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

} // namespace

// Scans the header lines in arrival order, so repeated headers come back in the order sent. An
// absent name gives an empty vector.
std::vector<std::string> WireRequest::values(std::string_view name) const {
    std::vector<std::string> found;
    for (const auto& [key, value] : header_lines)
        if (equal_ignoring_case(key, name))
            found.push_back(value);
    return found;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : m_handler(std::move(handler)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(m_listener, 64);
    // The value-initialised address leaves sin_port zero, so bind lets the kernel choose a free
    // port. getsockname reads back the chosen port, which is then converted to host byte order.
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // The acceptor starts last, once the listener and m_port are ready.
    m_acceptor = std::thread([this] { accept_connections(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The acceptor rechecks this flag at least once per 100 ms poll timeout, so the join below
    // waits about that long at most.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    m_acceptor.join();
    // Connections are joined only after the acceptor has ended, when m_connections can no longer
    // grow. Each join waits for its handler and for the client to close.
    for (auto& connection : m_connections)
        connection.join();
    ::close(m_listener);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

std::vector<WireRequest> LoopbackHttpServer::requests() const {
    // Returns a copy taken under the lock, since connection threads may append while a test reads.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void LoopbackHttpServer::accept_connections() {
    while (!m_stopping) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (::poll(&waiting, 1, 100) <= 0)
            continue;
        int socket = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        std::lock_guard lock(m_mutex);
        // The thread owns the socket and closes it. Its thread object is kept so that the
        // destructor can join it.
        m_connections.emplace_back([this, socket] { serve(socket); });
    }
}

void LoopbackHttpServer::serve(int socket) {
    std::string received;
    char buffer[65536];
    std::size_t head_end = std::string::npos;
    // Reads until the blank line that ends the head. Bytes after it that came in the same reads
    // stay in received and start the body. If the connection closes or fails first, nothing is
    // recorded.
    while ((head_end = received.find("\r\n\r\n")) == std::string::npos) {
        ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0) {
            ::close(socket);
            return;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    WireRequest request;
    std::string_view head(received.data(), head_end);
    auto line_end = head.find("\r\n");
    std::string_view request_line = head.substr(0, line_end);
    // Splits the request line on its first two spaces: "GET /a?b HTTP/1.1" gives method GET and
    // target /a?b.
    auto first_space = request_line.find(' ');
    auto second_space = request_line.find(' ', first_space + 1);
    request.method = std::string(request_line.substr(0, first_space));
    request.target = std::string(request_line.substr(first_space + 1, second_space - first_space - 1));
    std::size_t content_length = 0;
    // Each pass starts two bytes past the previous CRLF. The last header line has no CRLF inside
    // head, so find returns npos, substr takes the rest, and the loop ends.
    while (line_end != std::string_view::npos) {
        std::size_t start = line_end + 2;
        line_end = head.find("\r\n", start);
        std::string_view line =
            head.substr(start, line_end == std::string_view::npos ? head.npos : line_end - start);
        auto colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view value = line.substr(colon + 1);
        // Only leading spaces are stripped, so trailing whitespace stays in the recorded value.
        while (!value.empty() && value.front() == ' ')
            value.remove_prefix(1);
        request.header_lines.emplace_back(std::string(line.substr(0, colon)), std::string(value));
        // If several Content-Length lines arrive, the last one decides how much body is read.
        if (equal_ignoring_case(line.substr(0, colon), "content-length"))
            content_length = std::stoul(std::string(value));
    }
    request.body = received.substr(head_end + 4);
    // Content-Length 10 with 4 body bytes already read means reading at least 6 more. A close
    // before that keeps the shorter body.
    while (request.body.size() < content_length) {
        ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count <= 0)
            break;
        request.body.append(buffer, static_cast<std::size_t>(count));
    }
    {
        // The request is recorded before the handler runs, so requests() shows it even while the
        // handler blocks.
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    WireResponse response = m_handler(request);
    std::string answer = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers)
        answer += name + ": " + value + "\r\n";
    answer += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    if (send_all(socket, answer))
        send_all(socket, response.body);
    ::shutdown(socket, SHUT_WR);
    while (::recv(socket, buffer, sizeof buffer, 0) > 0) {
    }
    ::close(socket);
}

} // namespace frame::testing
