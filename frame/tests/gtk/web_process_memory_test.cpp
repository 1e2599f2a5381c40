#include "gtk/web_process_memory.hpp"
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

std::optional<std::string> in_environment(gchar** environment, const char* name) {
    const gchar* value = g_environ_getenv(environment, name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// The web processes get the C library's allocator with huge pages; the user's own tunables stay, and a program
// the frame starts sees the environment as it was.
TEST(WebProcessMemory, WebProcessesGetHugePagesWhileStartedProgramsGetTheOriginalEnvironment) {
    ::unsetenv("Malloc");
    ::setenv("GLIBC_TUNABLES", "glibc.malloc.check=0", 1);

    frame::use_huge_pages_in_web_processes();
    EXPECT_STREQ(std::getenv("Malloc"), "1");
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), "glibc.malloc.check=0:glibc.malloc.hugetlb=1");

    GAppLaunchContext* context = g_app_launch_context_new();
    frame::launch_with_original_environment(context);
    gchar** environment = g_app_launch_context_get_environment(context);
    EXPECT_EQ(in_environment(environment, "Malloc"), std::nullopt);
    EXPECT_EQ(in_environment(environment, "GLIBC_TUNABLES"), "glibc.malloc.check=0");
    g_strfreev(environment);
    g_object_unref(context);
}

} // namespace
