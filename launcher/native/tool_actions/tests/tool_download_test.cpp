// The command download_tool around the download engine, against an HTTP server on 127.0.0.1: the address and
// tool checks, the tool folder, the claim that lets one activity per tool run, and the test for a running
// program. The engine's own transfers are tested in downloads/tests.
#include "tool_download.hpp"

#include "test_http_server.hpp"
#include "tool_test_folder.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Passed to posix_spawn, so the copied sleep program and the restarted test binary both receive
// this process's environment, including the variables set just before each spawn.
extern char** environ;

namespace larkspur::tools {
namespace {

using namespace std::chrono_literals;
using larkspur::testing::count_requests;
using larkspur::testing::patterned_bytes;
using larkspur::testing::TestHttpServer;
using testing::ToolTestFolder;

// 3 * MIB is 3,145,728 bytes, and the byte counts in the assertions are compared against that
// number.
constexpr std::uint64_t MIB = 1024 * 1024;

// Short waits between attempts.
const downloads::DownloadTimings FAST{{10ms, 20ms, 30ms}, 8000ms};

// Each test gets its own HTTP server and launcher folder. Every download goes through
// download_tool_with_timings with FAST, so a failed attempt waits 10, 20 or 30 ms instead of the
// default waits.
class ToolDownloadTest : public ::testing::Test {
  protected:
    frame::Result<ToolDownloadResult> download(std::string_view id, const std::string& address) {
        return download_tool_with_timings(m_folder.folders(), id, address, count_events(), FAST);
    }
    // The sink ignores the event's content and only counts it. The counter is atomic because the
    // sink can run on the std::async thread while the test thread reads it.
    downloads::ProgressSink count_events() {
        return [this](const downloads::ToolDownloadProgress&) { m_event_count.fetch_add(1); };
    }
    // Everything in the tool folder besides the program itself.
    std::vector<std::string> leftovers(const std::string& id) const {
        std::vector<std::string> names = testing::folder_entries(m_folder.tool_folder(id));
        // Only the program "larkspur_<id>" is removed from the list, so an empty result means that
        // no temporary or part file stayed behind.
        std::erase(names, "larkspur_" + id);
        return names;
    }

    TestHttpServer m_server;
    ToolTestFolder m_folder;
    std::atomic<int> m_event_count{0};
};

// ---- refusals before anything is touched

struct RefusalCase {
    // Passed unchanged as the tool id, so exact spelling, case and blanks are what the lookup
    // sees.
    const char* id;
    const char* address; // "{}" stands for the test server's file
    // The exact error text the refusal must produce.
    const char* text;
};

class Refusals : public ToolDownloadTest, public ::testing::WithParamInterface<RefusalCase> {};

// A refusal must leave the root empty, send no request and emit no progress event. So the address
// and tool checks must come before the folder is created and before the first progress event.
TEST_P(Refusals, AreAnsweredBeforeAnyFolderOrRequest) {
    std::string address = GetParam().address;
    // The placeholder is replaced with a local http address that passes the address check, so
    // those cases fail only on the tool id.
    if (address == "{}") {
        address = m_server.url("/tool.exe");
    }
    const auto result = download(GetParam().id, address);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), GetParam().text);
    EXPECT_EQ(testing::folder_entries(m_folder.root()), std::vector<std::string>{});
    EXPECT_TRUE(m_server.requests().empty());
    EXPECT_EQ(m_event_count.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Refusals,
    ::testing::Values(
        RefusalCase{"jsonformat", "HTTPS://download.example.com/a.exe",
                    "下载地址必须以 http:// 或 https:// 开头"},
        RefusalCase{"jsonformat", "file:///bin/sh", "下载地址必须以 http:// 或 https:// 开头"},
        RefusalCase{"jsonformat", "http://download.example.com/a.exe",
                    "为保证下载的程序未被篡改，http:// 下载地址只允许本机地址，请使用 https:// 下载地址"},
        RefusalCase{"Editor", "{}", "未知工具"}, RefusalCase{" editor", "{}", "未知工具"},
        RefusalCase{"", "{}", "未知工具"}));

// A copy of sleep runs from the tool's own path, so the program file is in use. The in-use test
// must refuse before the size probe is sent.
TEST_F(ToolDownloadTest, RunningProgramIsReportedBeforeAnyRequest) {
    const std::filesystem::path tool = m_folder.tool_path("jsonformat");
    std::filesystem::create_directories(tool.parent_path());
    std::filesystem::copy_file("/bin/sleep", tool);
    std::string program = tool.native();
    std::string seconds = "30";
    // Thirty seconds outlasts the download call; the process is killed and reaped once the result
    // is in.
    char* arguments[] = {program.data(), seconds.data(), nullptr};
    pid_t running = 0;
    ASSERT_EQ(::posix_spawn(&running, program.c_str(), nullptr, nullptr, arguments, environ), 0);
    // Served only so that a request would succeed if one were wrongly sent; the test expects none.
    m_server.serve("/tool.exe", {.body = "new program"});

    const auto result = download("jsonformat", m_server.url("/tool.exe"));

    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);
    ASSERT_FALSE(result.has_value());
    // The expected text is tool_in_use_text with the file name "larkspur_jsonformat" and the
    // system's text for the busy program file.
    EXPECT_EQ(result.error(),
              "无法替换旧工具，请先关闭 larkspur_jsonformat 后重试: Text file busy (os error 26)");
    EXPECT_TRUE(m_server.requests().empty());
    // The folder created before the refusal stays, and the program is byte-for-byte unchanged.
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.tool_folder("jsonformat")));
    EXPECT_EQ(testing::read_file(tool), testing::read_file("/bin/sleep"));
}

// ---- one download per tool at a time

TEST_F(ToolDownloadTest, SecondCallForARunningDownloadIsAnsweredAtOnceAndTouchesNothing) {
    const std::string body = patterned_bytes(3 * MIB);
    // The server holds the body back until the gate turns true. The gate is shared so that the
    // server and the test see the same flag.
    const auto gate = std::make_shared<std::atomic<bool>>(false);
    m_server.serve("/slow.exe", {.body = body, .body_gate = gate});
    m_server.serve("/other.exe", {.body = "other program"});

    auto first =
        std::async(std::launch::async, [&] { return download("imagecompress", m_server.url("/slow.exe")); });
    // Once the server has seen any request, the first call has passed its claim, because the claim
    // is taken before any request is sent.
    while (m_server.requests().empty()) {
        std::this_thread::sleep_for(5ms);
    }
    // The same tool is already claimed for a download, so this call gets the already-running text
    // at once.
    const auto second = download("imagecompress", m_server.url("/slow.exe"));
    // The expected answer is the not-installed text rather than the busy one, because no program
    // exists yet.
    const auto removal = delete_tool(m_folder.folders(), "imagecompress");
    // A different tool has its own claim, so this download finishes while the first one is still
    // blocked.
    const auto other_tool = download("jsonconvert", m_server.url("/other.exe"));
    gate->store(true);
    const auto first_result = first.get();

    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), DOWNLOAD_ALREADY_RUNNING_TEXT);
    ASSERT_TRUE(first_result.has_value()) << first_result.error();
    EXPECT_EQ(first_result->path, m_folder.tool_path("imagecompress").string());
    EXPECT_EQ(first_result->bytes, 3 * MIB);
    EXPECT_TRUE(testing::read_file(m_folder.tool_path("imagecompress")) == body);
    // Two probes only: the refused second call sent no request at all.
    EXPECT_EQ(count_requests(m_server.requests(), true), 2u) << "one probe each for the two real downloads";
    ASSERT_FALSE(removal.has_value());
    EXPECT_EQ(removal.error(), "工具未安装") << "nothing installed yet while the first download runs";
    ASSERT_TRUE(other_tool.has_value()) << other_tool.error();

    // the claim ends with the download
    EXPECT_TRUE(download("imagecompress", m_server.url("/other.exe")).has_value());
}

TEST_F(ToolDownloadTest, RemovalAndShortcutAreRefusedWhileTheSameToolDownloads) {
    // An installed program exists, so removal and shortcut reach the claim and are refused as
    // busy.
    testing::write_file(m_folder.tool_path("jsonconvert"), "old program", true);
    const auto gate = std::make_shared<std::atomic<bool>>(false);
    m_server.serve("/slow.exe", {.body = patterned_bytes(100'000), .body_gate = gate});

    auto running =
        std::async(std::launch::async, [&] { return download("jsonconvert", m_server.url("/slow.exe")); });
    // Waits until the running download has reached the server, which means its claim is held.
    while (count_requests(m_server.requests(), false) == 0) {
        std::this_thread::sleep_for(5ms);
    }
    const auto removal = delete_tool(m_folder.folders(), "jsonconvert");
    const auto shortcut = create_tool_shortcut(m_folder.folders(), "jsonconvert", "JSON");
    gate->store(true);
    const auto finished = running.get();

    ASSERT_FALSE(removal.has_value());
    EXPECT_EQ(removal.error(), TOOL_BUSY_TEXT);
    ASSERT_FALSE(shortcut.has_value());
    EXPECT_EQ(shortcut.error(), TOOL_BUSY_TEXT);
    ASSERT_TRUE(finished.has_value()) << finished.error();
    // 100,000 bytes written, equal to the body size.
    EXPECT_EQ(finished->bytes, 100'000u);
}

// ---- two launchers started from one launcher folder

// Run only as the second launcher of the test below, which starts this program again for it.
TEST(SecondLauncher, DISABLED_DownloadsTheToolItIsGiven) {
    // Both values are set by the parent test below just before it spawns this program.
    const char* root = std::getenv("LARKSPUR_SECOND_LAUNCHER_ROOT");
    const char* address = std::getenv("LARKSPUR_SECOND_LAUNCHER_URL");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(address, nullptr);
    // {root, root} matches ToolTestFolder::folders(); the empty sink means no progress is
    // reported.
    const auto result = download_tool_with_timings({root, root}, "imagecompress", address, {}, FAST);
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(result->bytes, 3 * MIB);
}

// The claim must also hold across processes: a restarted copy of this binary downloads
// imagecompress in the same root while this process tries the same tool.
TEST_F(ToolDownloadTest, ASecondLauncherOnTheSameFolderIsRefusedWhileAToolDownloads) {
    const std::string body = patterned_bytes(3 * MIB);
    const auto gate = std::make_shared<std::atomic<bool>>(false);
    m_server.serve("/slow.exe", {.body = body, .body_gate = gate});
    m_server.serve("/other.exe", {.body = "other program"});
    testing::write_file(m_folder.tool_path("imagecompress"), "old program", true);
    // XDG_DATA_HOME points inside the root; the final check that it does not exist shows that
    // neither launcher created anything there.
    const std::filesystem::path data_home = m_folder.root() / "data";
    ::setenv("XDG_DATA_HOME", data_home.c_str(), 1);

    ::setenv("LARKSPUR_SECOND_LAUNCHER_ROOT", m_folder.root().c_str(), 1);
    ::setenv("LARKSPUR_SECOND_LAUNCHER_URL", m_server.url("/slow.exe").c_str(), 1);
    // Restarts this test binary, running only the disabled test above.
    std::string program = "/proc/self/exe";
    std::string run_disabled = "--gtest_also_run_disabled_tests";
    std::string filter = "--gtest_filter=SecondLauncher.DISABLED_DownloadsTheToolItIsGiven";
    char* arguments[] = {program.data(), run_disabled.data(), filter.data(), nullptr};
    posix_spawn_file_actions_t output;
    posix_spawn_file_actions_init(&output);
    const std::string log = (m_folder.root() / "second.log").native();
    // The child's stdout goes to second.log, which is printed if the child fails.
    posix_spawn_file_actions_addopen(&output, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t second = 0;
    const int spawned = ::posix_spawn(&second, program.c_str(), &output, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&output);
    ::unsetenv("LARKSPUR_SECOND_LAUNCHER_ROOT");
    ::unsetenv("LARKSPUR_SECOND_LAUNCHER_URL");
    // Checked only after both variables are unset, so a failed spawn does not leave them set for
    // later tests.
    ASSERT_EQ(spawned, 0);
    // the other launcher's ranges are on their way once the server holds them at the gate
    while (count_requests(m_server.requests(), false) < 2) {
        std::this_thread::sleep_for(5ms);
    }

    // Another process holds the download claim, so this call gets the already-running text.
    const auto download_here = download("imagecompress", m_server.url("/other.exe"));
    const auto removal = delete_tool(m_folder.folders(), "imagecompress");
    const auto shortcut = create_tool_shortcut(m_folder.folders(), "imagecompress", "Images");
    gate->store(true);
    int status = 0;
    ::waitpid(second, &status, 0);
    ::unsetenv("XDG_DATA_HOME");

    ASSERT_FALSE(download_here.has_value());
    EXPECT_EQ(download_here.error(), DOWNLOAD_ALREADY_RUNNING_TEXT);
    ASSERT_FALSE(removal.has_value());
    EXPECT_EQ(removal.error(), TOOL_BUSY_TEXT);
    ASSERT_FALSE(shortcut.has_value());
    EXPECT_EQ(shortcut.error(), TOOL_BUSY_TEXT);
    // Exit status 0 means the child's test passed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing::read_file(log);
    // The file holds the child's 3 MiB body and not "other program", because the local download
    // was refused.
    EXPECT_TRUE(testing::read_file(m_folder.tool_path("imagecompress")) == body)
        << "the other launcher's file";
    EXPECT_EQ(leftovers("imagecompress"), std::vector<std::string>{});
    EXPECT_FALSE(std::filesystem::exists(data_home));

    // the claim ends with the other launcher's download
    EXPECT_TRUE(download("imagecompress", m_server.url("/other.exe")).has_value());
}

} // namespace
} // namespace larkspur::tools
