// The HTTP facility in a real window, run by hand under a display (xvfb-run):
//   bench_http_window [rounds of the large body, 5 by default; 0 gives the stalls without it]
// A page fetches a 1 KiB body 20 times and a 20 MiB body 5 times from an HTTP server on 127.0.0.1 with
// httpFetch (@larkspur/frame): the facility's operations through the bridge and the bodies through the
// program's own scheme. Prints the page's times, the longest stall of the window's main thread (a 1 ms GLib
// timer) and of the page's script thread (a 1 ms timer) while the requests ran.
// Measured (shared machine): load 6, longest main-thread gap with 20 MiB bodies 6.4-8.2 ms (2.8 ms without
// them); load 3.5, 7.2-15.6 ms; load 9, 16-59 ms, of which the main thread ran 0.0 ms (it waited for a
// processor).
#include "loopback_bodies.hpp"
#include <larkspur/suite/grants.hpp>

#include <frame/app.hpp>
#include <frame/http_facility.hpp>
#include <frame/json.hpp>

#include <glib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numeric>

std::span<const frame::EmbeddedFile> bench_apitest_page();

namespace {

using Clock = std::chrono::steady_clock;

double thread_cpu_ms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// The longest gap between two runs of a 1 ms timer on the main thread, and how much of it the main thread
// itself spent running (the rest it waited: for the processor, or blocked).
struct StallWatch {
    Clock::time_point last = Clock::now();
    double last_cpu_ms = thread_cpu_ms();
    double longest_ms = 0;
    double longest_cpu_ms = 0;
    bool running = false;
};

gboolean watch_stalls(gpointer data) {
    auto& watch = *static_cast<StallWatch*>(data);
    auto now = Clock::now();
    watch.longest_ms =
        std::max(watch.longest_ms, std::chrono::duration<double, std::milli>(now - watch.last).count());
    watch.last = now;
    return watch.running ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

void print_times(const char* what, const nlohmann::json& times) {
    std::vector<double> values = times.get<std::vector<double>>();
    if (values.empty())
        return;
    std::sort(values.begin(), values.end());
    std::printf("%-8s median %8.1f ms   best %8.1f ms   (%zu rounds)\n", what, values[values.size() / 2],
                values.front(), values.size());
}

} // namespace

int main(int argument_count, char** arguments) {
    const int large_rounds = argument_count > 1 ? std::max(0, std::atoi(arguments[1])) : 5;
    const std::string small(1024, 's');
    const std::string large = large_bench_body();
    frame::testing::LoopbackHttpServer server(bench_bodies(small, large));

    auto data_home =
        std::filesystem::temp_directory_path() / ("bench-http-window-" + std::to_string(::getpid()));
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);

    frame::AppContext context;
    context.identity = {"BenchHttpWindow", "0.0.0", "org.larkspur.bench.httpwindow", "bench_http_window"};
    frame::WindowOptions window;
    window.label = "main";
    window.title = "HTTP facility";
    window.url =
        "/index.html?port=" + std::to_string(server.port()) + "&large=" + std::to_string(large_rounds);
    context.windows = {window};
    context.access_rules = larkspur::suite::default_grants();
    frame::grant_http_facility(context.access_rules);
    context.embedded_files = frame::EmbeddedFiles(bench_apitest_page());
    context.scheme = "benchhttp";
    context.frame_name = "benchhttp";

    StallWatch watch;
    int outcome = 1;
    frame::Builder builder;
    builder.add_on(frame::http_facility_addon());
    builder.command_handler([&](frame::App& app, frame::CommandCall& call) {
        if (call.command() == "bench_start") {
            watch = StallWatch{};
            watch.running = true;
            g_timeout_add(1, watch_stalls, &watch);
            call.resolve(nullptr);
            return true;
        }
        if (call.command() == "bench_report") {
            watch.running = false;
            const auto& report = call.args();
            if (report.contains("error")) {
                std::printf("failed: %s\n", report["error"].get<std::string>().c_str());
            } else {
                print_times("1 KiB", report["small"]);
                print_times("20 MiB", report["large"]);
                std::printf("longest stall: window main thread %.1f ms (%.1f ms of it running), page script "
                            "thread %.1f ms\n",
                            watch.longest_ms, watch.longest_cpu_ms, report["pageLongestGap"].get<double>());
                outcome = 0;
            }
            call.resolve(nullptr);
            (void)app.exit(0);
            return true;
        }
        return false;
    });
    auto ran = builder.run(std::move(context));
    std::filesystem::remove_all(data_home);
    if (!ran) {
        std::fprintf(stderr, "%s\n", ran.error().c_str());
        return 1;
    }
    return outcome;
}
