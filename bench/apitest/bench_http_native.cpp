// The API tester's HTTP facility against a bare libcurl transfer, on loopback, run by hand:
//   bench_http_native [repeats]
// Each round fetches a 1 KiB and a 20 MiB body from an HTTP server on 127.0.0.1 through the facility (start,
// send, read the body: a fresh client, the header rules and the cookie jar) and through one plain libcurl
// easy handle per request into memory, once with a buffer that grows as bytes arrive and once with the buffer
// made its full size first. Prints the median and best wall time of each.
#include "loopback_bodies.hpp"

#include <frame/http_facility.hpp>

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double milliseconds_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::size_t append_body(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// reserve: the body's buffer is made its full size at once, as the facility does from the declared length.
std::size_t plain_curl(const std::string& url, std::size_t reserve) {
    std::string body;
    body.reserve(reserve);
    CURL* handle = curl_easy_init();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &append_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(handle);
    curl_easy_cleanup(handle);
    if (code != CURLE_OK)
        std::fprintf(stderr, "plain libcurl failed: %s\n", curl_easy_strerror(code));
    return body.size();
}

std::size_t through_facility(frame::HttpFacility& facility, const std::string& url) {
    auto id = facility.start({"GET", url, {{"accept", "*/*"}}, std::nullopt});
    auto head = facility.send(*id);
    if (!head) {
        std::fprintf(stderr, "request failed: %s\n", head.error().c_str());
        std::exit(1);
    }
    return facility.read_body(head->response_id)->size();
}

void report(const char* what, std::vector<double> times) {
    std::sort(times.begin(), times.end());
    std::printf("%-28s median %8.2f ms   best %8.2f ms\n", what, times[times.size() / 2], times.front());
}

} // namespace

int main(int argument_count, char** arguments) {
    const int repeats = argument_count > 1 ? std::max(1, std::atoi(arguments[1])) : 15;
    const std::string small(1024, 's');
    const std::string large = large_bench_body();
    frame::testing::LoopbackHttpServer server(bench_bodies(small, large));

    auto folder = std::filesystem::temp_directory_path() / ("bench-http-" + std::to_string(::getpid()));
    frame::HttpFacilityOptions options;
    options.cookie_file = folder / ".cookies";
    options.origin = "larkspur://localhost";
    options.scope = {{"http://*"}, {}};
    auto facility = frame::HttpFacility::open(std::move(options));
    if (!facility) {
        std::fprintf(stderr, "%s\n", facility.error().c_str());
        return 1;
    }
    curl_global_init(CURL_GLOBAL_DEFAULT);

    for (const char* path : {"/small", "/large"}) {
        const std::string url = server.url(path);
        const std::size_t expected = std::string_view(path) == "/large" ? large.size() : small.size();
        std::vector<double> ours, bare, bare_reserved;
        for (int round = 0; round < repeats; ++round) {
            auto start = Clock::now();
            if (through_facility(**facility, url) != expected)
                return 1;
            ours.push_back(milliseconds_since(start));
            start = Clock::now();
            if (plain_curl(url, 0) != expected)
                return 1;
            bare.push_back(milliseconds_since(start));
            start = Clock::now();
            if (plain_curl(url, expected) != expected)
                return 1;
            bare_reserved.push_back(milliseconds_since(start));
        }
        std::string label = std::string(path == std::string_view("/large") ? "20 MiB" : "1 KiB");
        report((label + " facility").c_str(), ours);
        report((label + " libcurl, growing").c_str(), bare);
        report((label + " libcurl, reserved").c_str(), bare_reserved);
    }
    facility->reset();
    std::filesystem::remove_all(folder);
    return 0;
}
