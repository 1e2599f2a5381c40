#include "tool_catalogue.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <frame/utf8.hpp>

extern char** environ;

namespace larkspur::tools {
namespace {

struct SpawnAttributes {
    posix_spawnattr_t value{};
    SpawnAttributes() { posix_spawnattr_init(&value); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&value); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
};

// Collects the tool's exit status when it ends, so no zombie is left; the launcher itself never waits for it.
void reap_when_ended(pid_t process) {
    try {
        std::thread([process] {
            int status = 0;
            while (::waitpid(process, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "unable to start the thread that reaps a started tool: %s\n", error.what());
        std::abort();
    }
}

} // namespace

frame::Result<void> launch_tool(const ToolFolders& folders, std::string_view tool_id) {
    auto location = resolve_tool_location(folders, tool_id);
    if (!location) {
        return frame::fail(std::move(location.error()));
    }
    if (location->source == ToolSource::missing) {
        return frame::fail("工具未安装");
    }
    // The tool starts in a session of its own with default signal handling and an empty signal mask, so it is
    // independent of the launcher and outlives it; it gets the launcher's environment, folder and standard
    // streams.
    SpawnAttributes attributes;
    sigset_t no_signals;
    sigemptyset(&no_signals);
    sigset_t all_signals;
    sigfillset(&all_signals);
    posix_spawnattr_setsigmask(&attributes.value, &no_signals);
    posix_spawnattr_setsigdefault(&attributes.value, &all_signals);
    posix_spawnattr_setflags(&attributes.value,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::string program = location->path.native();
    char* arguments[] = {program.data(), nullptr};
    pid_t process = 0;
    const int error =
        ::posix_spawn(&process, program.c_str(), nullptr, &attributes.value, arguments, environ);
    if (error != 0) {
        return frame::fail(frame::system_error_text(error));
    }
    reap_when_ended(process);
    return {};
}

} // namespace larkspur::tools
