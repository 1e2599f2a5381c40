#pragma once
// The bodies both HTTP benchmarks fetch: "/small" (1 KiB) and "/large" (20 MiB of a pattern the page can
// check, byte i = i * 131 + i / 4096), served from 127.0.0.1.
#include "loopback_http_server.hpp"

#include <string>

inline std::string large_bench_body() {
    std::string large(20 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 131 + (i >> 12));
    return large;
}

// Serves small for "/small" and large for "/large"; both must outlive the server.
inline frame::testing::LoopbackHttpServer::Handler bench_bodies(const std::string& small,
                                                                const std::string& large) {
    return [&small, &large](const frame::testing::WireRequest& request) {
        frame::testing::WireResponse response;
        response.headers = {{"Content-Type", "application/octet-stream"}};
        response.body = request.target == "/large" ? large : small;
        return response;
    };
}
