// A server whose answer never ends: the facility stops at the cap on a body held in memory, fails the request
// with a text that says so, and gives the memory back.
#include "../posix/temporary_folder.hpp"

#include <frame/http_facility.hpp>
#include <http/http_transfer.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Answers one request with a head and then bytes without end, until the client goes (or a minute has passed).
class EndlessServer {
  public:
    EndlessServer() {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~EndlessServer() {
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/endless"; }
    std::uint64_t sent() const { return m_sent; }

  private:
    void serve() {
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return;
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\n\r\n";
        (void)::send(client, head.data(), head.size(), MSG_NOSIGNAL);
        const std::string chunk(1 << 20, 'e');
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (std::chrono::steady_clock::now() < until) {
            const ssize_t count = ::send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL);
            if (count <= 0)
                break;
            m_sent += static_cast<std::uint64_t>(count);
        }
        ::close(client);
    }

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<std::uint64_t> m_sent{0};
    std::thread m_thread;
};

std::size_t resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(EndlessBody, FailsAtTheCapWithItsTextAndTheMemoryGoesBack) {
    TemporaryFolder folder;
    frame::HttpFacilityOptions options;
    options.cookie_file = folder.path() / ".cookies";
    options.origin = "larkspur://localhost";
    options.scope = {{"http://*"}, {}};
    auto facility = frame::HttpFacility::open(std::move(options));
    ASSERT_TRUE(facility) << facility.error();
    EndlessServer server;
    const std::size_t idle = resident_bytes();

    auto id = (*facility)->start({"GET", server.url(), {}, std::nullopt});
    ASSERT_TRUE(id) << id.error();
    auto head = (*facility)->send(*id);
    ASSERT_TRUE(head) << head.error();
    EXPECT_EQ(head->status, 200);
    auto body = (*facility)->read_body(head->response_id);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), frame::held_body_too_long_text);
    EXPECT_GE(server.sent(), frame::held_body_cap / 2) << "the body was stopped near the cap, not before it";

    const std::size_t after = resident_bytes();
    EXPECT_LT(after, idle + 64 * 1024 * 1024) << "idle " << idle << " bytes, after the failure " << after;
}

} // namespace
