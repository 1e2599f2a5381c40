/*
 * Sets this process's environment so the web processes it starts allocate through the C library
 * with huge pages, and records the values it replaced so the programs it launches get those
 * instead. use_huge_pages_in_web_processes does the recording and must run first; the other two
 * functions only put the recorded values back, and change nothing if it never ran.
 */
#include "web_process_memory.hpp"
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace frame {
namespace {

constexpr const char* allocator_switch = "Malloc";
constexpr const char* tunables = "GLIBC_TUNABLES";
constexpr std::string_view huge_pages_tunable = "glibc.malloc.hugetlb=1";

struct OriginalEnvironment {
    bool changed = false;
    std::optional<std::string> allocator_switch;
    std::optional<std::string> tunables;
};

// Written once at start-up, before any thread, read afterwards.
OriginalEnvironment& original_environment() {
    static OriginalEnvironment original;
    return original;
}

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void put_back(GAppLaunchContext* context, const char* name, const std::optional<std::string>& value) {
    // A variable that was absent at start-up is removed from the launched program's environment,
    // not left at the value set here.
    if (value)
        g_app_launch_context_setenv(context, name, value->c_str());
    else
        g_app_launch_context_unsetenv(context, name);
}

} // namespace

void use_huge_pages_in_web_processes() {
    auto& original = original_environment();
    // Later calls stop here, so the record keeps the values from before the first change.
    if (original.changed)
        return;
    // Recorded before the setenv calls below; a Malloc value the user already set is kept as it
    // is.
    original = {true, variable(allocator_switch), variable(tunables)};
    if (!original.allocator_switch)
        ::setenv(allocator_switch, "1", 1);
    // The user's own tunables stay; a hugetlb setting of theirs wins.
    std::string combined = original.tunables.value_or("");
    // Any hugetlb setting already present wins; otherwise the tunable is appended after a colon:
    // glibc.malloc.arena_max=2 becomes glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1, and an
    // unset value becomes glibc.malloc.hugetlb=1.
    if (combined.find("glibc.malloc.hugetlb=") == std::string::npos)
        combined += (combined.empty() ? "" : ":") + std::string(huge_pages_tunable);
    ::setenv(tunables, combined.c_str(), 1);
}

void launch_with_original_environment(GAppLaunchContext* context) {
    const auto& original = original_environment();
    if (!original.changed)
        return;
    put_back(context, allocator_switch, original.allocator_switch);
    put_back(context, tunables, original.tunables);
}

bool open_with_default_handler(GdkDisplay* display, const char* uri, guint32 timestamp, GError** error) {
    GAppLaunchContext* context = nullptr;
    if (display) {
        GdkAppLaunchContext* gdk_context = gdk_display_get_app_launch_context(display);
        gdk_app_launch_context_set_timestamp(gdk_context, timestamp);
        context = G_APP_LAUNCH_CONTEXT(gdk_context);
    } else {
        context = g_app_launch_context_new();
    }
    launch_with_original_environment(context);
    const bool opened = g_app_info_launch_default_for_uri(uri, context, error);
    // This function owns the context from either branch, so it is released whether or not the
    // launch succeeded.
    g_object_unref(context);
    return opened;
}

} // namespace frame
