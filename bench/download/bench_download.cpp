// Downloads one tool with the launcher's own download engine, outside any window, and prints what it took.
//   bench_download <download address> <launcher folder> [tool id]
// The program lands in <launcher folder>/tools/<id>/larkspur_<id>, exactly as in the launcher.
#include <larkspur/tool_actions/tool_commands.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

int main(int argument_count, char** arguments) {
    if (argument_count < 3) {
        std::fprintf(stderr, "usage: %s <download address> <launcher folder> [tool id]\n", arguments[0]);
        return 2;
    }
    const std::string address = arguments[1];
    const larkspur::tools::ToolFolders folders{arguments[2], arguments[2]};
    const std::string tool_id = argument_count > 3 ? arguments[3] : "jsonformat";

    std::atomic<std::uint64_t> events{0};
    const larkspur::downloads::ProgressSink count_events =
        [&](const larkspur::downloads::ToolDownloadProgress&) {
            events.fetch_add(1, std::memory_order_relaxed);
        };
    const auto started = std::chrono::steady_clock::now();
    const auto result = larkspur::tools::download_tool_blocking(folders, tool_id, address, count_events);
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - started;
    if (!result) {
        std::fprintf(stderr, "download failed: %s\n", result.error().c_str());
        return 1;
    }
    std::printf("%s %llu bytes in %.3f s, %llu progress events\n", result->path.c_str(),
                static_cast<unsigned long long>(result->bytes), seconds.count(),
                static_cast<unsigned long long>(events.load()));
    return 0;
}
