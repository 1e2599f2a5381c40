#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the download tests: serves files whole and by byte range, injects
// the faults a real server shows, and records every request it gets. One request per connection.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace larkspur::testing {

// How the one-byte size probe (Range: bytes=0-0) is answered.
enum class ProbeAnswer { partial, whole_file_200, without_content_range, unknown_total, never };
// How the other range requests are answered.
// other_offset: 206 with the asked-for length, but bytes from another offset, named so in Content-Range;
// other_total: the asked-for bytes, with another total in Content-Range.
enum class RangeAnswer {
    partial,
    whole_file_200,
    fewer_bytes,
    cut_mid_body,
    other_offset,
    without_content_range,
    other_total
};

struct ServedFile {
    std::string body{};
    ProbeAnswer probe = ProbeAnswer::partial;
    RangeAnswer ranges = RangeAnswer::partial;
    // The text after "/" in the probe's Content-Range; empty for the body's size.
    std::string probe_total_text{};
    // Wait between the probe's head and its one byte of body.
    std::chrono::milliseconds probe_body_delay{0};
    // Whole-file answers: status, whether Content-Length is sent (else the body ends with the connection),
    // and where the body is cut off (the connection closed early).
    int status = 200;
    bool declare_length = true;
    std::optional<std::size_t> cut_whole_after{};
    // A redirect instead of the file.
    std::string redirect_to{};
    // Wait before the body of whole-file and range answers, and besides until the gate (when given) is
    // opened.
    std::chrono::milliseconds body_delay{0};
    std::shared_ptr<std::atomic<bool>> body_gate{};
};

struct RecordedRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers; // names in lower case
    std::string header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

class TestHttpServer {
  public:
    TestHttpServer();
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    void serve(const std::string& path, ServedFile file);
    std::string url(std::string_view path) const;
    std::uint16_t port() const { return m_port; }
    std::vector<RecordedRequest> requests() const;
    void clear_requests();

  private:
    void accept_connections();
    void handle_connection(int socket);
    // Sleeps up to duration; false when the server is stopping.
    bool pause(std::chrono::milliseconds duration);
    bool wait_before_body(const ServedFile& file);

    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_stop_signal;
    std::map<std::string, std::shared_ptr<const ServedFile>> m_files;
    std::vector<RecordedRequest> m_requests;
    std::vector<int> m_open_sockets;
    std::vector<std::thread> m_connection_threads;
    std::thread m_accept_thread;
};

// The size probes (Range: bytes=0-0) among the requests when probes is true, else the other requests.
std::size_t count_requests(const std::vector<RecordedRequest>& requests, bool probes);

// Bytes that differ from position to position, so a misplaced range shows in a byte-for-byte comparison.
std::string patterned_bytes(std::size_t size, std::uint32_t seed = 1);

} // namespace larkspur::testing
