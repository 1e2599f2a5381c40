#pragma once
// An HTTP/1.1 server on 127.0.0.1 for the HTTP facility's tests: answers each request through a handler and
// records the request exactly as it arrived on the wire (header lines in order and letter case, the body).
// One request per connection.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace frame::testing {

struct WireRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> header_lines; // names as sent
    std::string body;

    // Every value sent under this name, compared without letter case.
    std::vector<std::string> values(std::string_view name) const;
};

struct WireResponse {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
};

class LoopbackHttpServer {
  public:
    using Handler = std::function<WireResponse(const WireRequest&)>;

    explicit LoopbackHttpServer(Handler handler);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    std::uint16_t port() const { return m_port; }
    // "http://127.0.0.1:<port>" + path
    std::string url(std::string_view path) const;
    std::vector<WireRequest> requests() const;

  private:
    void accept_connections();
    void serve(int socket);

    Handler m_handler;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<WireRequest> m_requests;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

} // namespace frame::testing
