// The download engine against an HTTP server on 127.0.0.1: whole transfers in one stream and in ranges,
// progress events, the size probe, three attempts and their clean-ups, and the swap of the finished file into
// place.
#include <larkspur/downloads/download_engine.hpp>

#include "http_client.hpp"
#include "range_transfer.hpp"
#include "segment_plan.hpp"

#include "test_files.hpp"
#include "test_http_server.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <future>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

// Declared for posix_spawn below, which takes the environment to hand to the started program.
extern char** environ;

namespace larkspur::downloads {
namespace {

using namespace std::chrono_literals;
using testing::count_requests;
using testing::ProbeAnswer;
using testing::RangeAnswer;
using testing::ServedFile;
using testing::TestFolder;
using testing::TestHttpServer;

constexpr std::uint64_t MIB = 1024 * 1024;

// One progress event stamped with its arrival, so tests can measure the waits between attempts.
struct TimedEvent {
    ToolDownloadProgress progress;
    std::chrono::steady_clock::time_point time;
};

// Progress events arrive from the download's thread and its range threads.
class EventLog {
  public:
    // Events are stored under the mutex because range threads call the sink concurrently; the
    // returned function holds this, so the log must outlive the download.
    ProgressSink sink() {
        return [this](const ToolDownloadProgress& progress) {
            std::lock_guard lock(m_mutex);
            m_events.push_back({progress, std::chrono::steady_clock::now()});
        };
    }
    // A copy taken under the lock, readable while threads may still report.
    std::vector<TimedEvent> events() const {
        std::lock_guard lock(m_mutex);
        return m_events;
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<TimedEvent> m_events;
};

// The event each attempt begins with: nothing downloaded, no total, no percent. Counting them
// counts attempts.
bool is_reset(const ToolDownloadProgress& progress) {
    return progress.downloaded == 0 && !progress.total && !progress.percent;
}

// Indices of reset events in arrival order; resets[1] minus resets[0] spans the first attempt and
// the wait after it.
std::vector<std::size_t> reset_positions(const std::vector<TimedEvent>& events) {
    std::vector<std::size_t> positions;
    for (std::size_t index = 0; index < events.size(); ++index) {
        if (is_reset(events[index].progress)) {
            positions.push_back(index);
        }
    }
    return positions;
}

// Short waits between attempts; the probe keeps its real bound except where a test shortens it.
const DownloadTimings FAST{{10ms, 20ms, 30ms}, 8000ms};

// Each test downloads the program larkspur_<id> of one tool into a folder of its own.
class DownloadEngineTest : public ::testing::Test {
  protected:
    std::filesystem::path program_path(const std::string& id) const {
        return m_folder.path() / ("larkspur_" + id);
    }
    // The address is checked as the tool command checks it before it starts the engine.
    frame::Result<std::uint64_t> download(const std::string& id, const std::string& address,
                                          const DownloadTimings& timings = FAST) {
        // A refused address returns its refusal text without starting the engine, so no requests
        // or events follow.
        const auto address_kind = check_download_address(address);
        if (!address_kind) {
            return frame::fail(address_kind.error());
        }
        return download_program(program_path(id), *address_kind, address, id, m_events.sink(), timings);
    }
    // Everything in the folder besides the program itself.
    std::vector<std::string> leftovers(const std::string& id) const {
        // With the program's own name removed, only temporary files or unrelated names remain; an
        // empty list means the engine left nothing behind.
        std::vector<std::string> names = testing::folder_entries(m_folder.path());
        std::erase(names, "larkspur_" + id);
        return names;
    }

    TestHttpServer m_server;
    TestFolder m_folder;
    EventLog m_events;
};

// ---- whole downloads, byte for byte

class DownloadSizes : public DownloadEngineTest, public ::testing::WithParamInterface<std::uint64_t> {};

// Each size runs the whole engine: below 2 MiB one unranged GET is expected, from 2 MiB up the
// ranges plan_segments gives.
TEST_P(DownloadSizes, ArrivesByteForByteInOneStreamOrInRanges) {
    const std::uint64_t size = GetParam();
    // Seeding with the size makes every case's body differ.
    const std::string body = testing::patterned_bytes(size, static_cast<std::uint32_t>(size));
    m_server.serve("/larkspur_jsonformat.exe", {.body = body});
    // An existing executable old program shows that the new download replaces it.
    testing::write_file(program_path("jsonformat"), "old program", true);

    const auto result = download("jsonformat", m_server.url("/larkspur_jsonformat.exe"));

    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, size);
    const std::string written = testing::read_file(program_path("jsonformat"));
    ASSERT_EQ(written.size(), body.size());
    EXPECT_TRUE(written == body) << "content differs";
    struct stat status {};
    ASSERT_EQ(::stat(program_path("jsonformat").c_str(), &status), 0);
    // The owner's execute bit must be set on the swapped-in program.
    EXPECT_TRUE(status.st_mode & S_IXUSR) << "the downloaded program can be started";
    EXPECT_EQ(leftovers("jsonformat"), std::vector<std::string>{});

    const auto requests = m_server.requests();
    // count_requests with true counts probe requests, so exactly one attempt ran.
    EXPECT_EQ(count_requests(requests, true), 1u) << "one size probe";
    std::set<std::string> ranges;
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.header("user-agent"), "Mozilla/5.0");
        EXPECT_EQ(request.header("accept"), "application/octet-stream,*/*;q=0.9");
        EXPECT_EQ(request.header("accept-language"), "zh-CN,zh;q=0.9,en;q=0.8");
        // The probe's bytes=0-0 is left out, so what remains are the transfer requests.
        if (request.header("range") != "bytes=0-0") {
            ranges.insert(request.header("range"));
        }
    }
    if (size < 2 * MIB) {
        // A whole-file GET carries no Range header, so the set holds only the empty string.
        EXPECT_EQ(ranges, std::set<std::string>{""}) << "one whole-file request";
    } else {
        std::set<std::string> expected;
        // For 20 MiB + 12345 bytes this gives 8 ranges of 2622984 bytes, the last one 2622977.
        for (const Segment& segment : plan_segments(size)) {
            expected.insert("bytes=" + std::to_string(segment.start) + "-" + std::to_string(segment.end));
        }
        EXPECT_EQ(ranges, expected);
    }
}

// The sizes straddle the threshold: 2 MiB - 1 goes in one stream, 2 MiB and 2 MiB + 1 in two
// ranges, and 20 MiB + 12345 in eight.
INSTANTIATE_TEST_SUITE_P(Sizes, DownloadSizes,
                         ::testing::Values(1, 1'000'000, 2 * MIB - 1, 2 * MIB, 2 * MIB + 1,
                                           20 * MIB + 12'345));

// ---- progress events

TEST_F(DownloadEngineTest, OneStreamReportsEachWholePercentOnceAndTheTotalOnlyAtTheEnd) {
    // 1000000 bytes is under the 2 MiB threshold, so the one-stream path runs.
    const std::string body = testing::patterned_bytes(1'000'000);
    m_server.serve("/tool.exe", {.body = body});

    ASSERT_TRUE(download("timecalc", m_server.url("/tool.exe")).has_value());

    const auto events = m_events.events();
    // The events must include at least the reset, one percent event and the final event at 100.
    ASSERT_GE(events.size(), 3u);
    EXPECT_TRUE(is_reset(events.front().progress));
    const ToolDownloadProgress& last = events.back().progress;
    EXPECT_EQ(last.tool_id, "timecalc");
    EXPECT_EQ(last.downloaded, 1'000'000u);
    EXPECT_EQ(last.total, 1'000'000u);
    EXPECT_EQ(last.percent, 100);
    std::set<int> percents;
    std::uint64_t previous = 0;
    // Events between the reset and the last come from the stream itself: capped at 99 percent,
    // short of the full 1000000 bytes, and each percent sent once.
    for (std::size_t index = 1; index + 1 < events.size(); ++index) {
        const ToolDownloadProgress& progress = events[index].progress;
        EXPECT_EQ(progress.total, 1'000'000u);
        EXPECT_LE(progress.downloaded, 999'999u);
        EXPECT_LE(progress.percent.value_or(100), 99);
        EXPECT_GT(progress.downloaded, previous);
        EXPECT_TRUE(percents.insert(*progress.percent).second)
            << "percent " << *progress.percent << " sent twice";
        previous = progress.downloaded;
    }
}

TEST_F(DownloadEngineTest, OneStreamWithoutSizeReportsEveryChunkWithoutTotal) {
    const std::string body = testing::patterned_bytes(3 * MIB);
    // Without a probe total or a declared length, neither the choice of path nor the stream knows
    // the size, so every chunk is reported.
    m_server.serve("/tool.exe", {.body = body, .probe = ProbeAnswer::unknown_total, .declare_length = false});

    const auto result = download("timecalc", m_server.url("/tool.exe"));

    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(testing::read_file(program_path("timecalc")) == body);
    const auto events = m_events.events();
    ASSERT_GE(events.size(), 4u) << "several chunks";
    std::uint64_t previous = 0;
    for (std::size_t index = 1; index + 1 < events.size(); ++index) {
        EXPECT_FALSE(events[index].progress.total);
        EXPECT_FALSE(events[index].progress.percent);
        EXPECT_GT(events[index].progress.downloaded, previous);
        // A step larger than one read buffer would mean a chunk went unreported.
        EXPECT_LE(events[index].progress.downloaded - previous, READ_BUFFER_BYTES);
        previous = events[index].progress.downloaded;
    }
    // The last middle event already holds the whole body; the final event repeats it with 100.
    EXPECT_EQ(previous, body.size());
    EXPECT_EQ(events.back().progress.percent, 100);
}

TEST_F(DownloadEngineTest, RangesReportPerHalfMebibyteAndNeverTheTotalBeforeTheEnd) {
    // 8 MiB gives 8388608 >> 21 = 4 ranges of 2 MiB, and 16 buckets of 512 KiB.
    const std::uint64_t size = 8 * MIB;
    m_server.serve("/tool.exe", {.body = testing::patterned_bytes(size)});

    ASSERT_TRUE(download("timecalc", m_server.url("/tool.exe")).has_value());

    const auto events = m_events.events();
    // Only one reset, at the start, so the ranged attempt succeeded the first time.
    EXPECT_EQ(reset_positions(events), std::vector<std::size_t>{0});
    ASSERT_GE(events.size(), 3u);
    for (std::size_t index = 1; index + 1 < events.size(); ++index) {
        EXPECT_EQ(events[index].progress.total, size);
        // No range event comes before the shared counter fills its first 512 KiB bucket.
        EXPECT_GE(events[index].progress.downloaded, RANGE_PROGRESS_BUCKET);
        EXPECT_LT(events[index].progress.downloaded, size);
        EXPECT_LE(events[index].progress.percent.value_or(100), 99);
    }
    // at most one event per range thread and bucket
    EXPECT_LE(events.size() - 2, plan_segments(size).size() * (size / RANGE_PROGRESS_BUCKET));
    EXPECT_EQ(events.back().progress.downloaded, size);
    EXPECT_EQ(events.back().progress.percent, 100);
}

// ---- how the size probe is answered

struct ProbeCase {
    const char* name;
    ServedFile file;
};

class ProbeAnswers : public DownloadEngineTest, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeAnswers, WithoutAUsableSizeTheFileComesInOneStream) {
    // Each case spoils the probe answer; the 3 MiB body would go in ranges if the size were known.
    ServedFile file = GetParam().file;
    file.body = testing::patterned_bytes(3 * MIB);
    m_server.serve("/tool.exe", file);
    DownloadTimings timings = FAST;
    // 300 ms bounds the never-answered probe so that case stays short.
    timings.probe_timeout = 300ms;

    const auto result = download("jsonview", m_server.url("/tool.exe"), timings);

    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(testing::read_file(program_path("jsonview")) == file.body);
    const auto requests = m_server.requests();
    // One probe and one other request: the attempt succeeded with a single unranged GET.
    EXPECT_EQ(count_requests(requests, true), 1u);
    ASSERT_EQ(count_requests(requests, false), 1u);
    EXPECT_EQ(requests.back().header("range"), "");
}

// 2097151 is one byte under the threshold and a total of 0 gives no usable size, so both fall back
// to one stream like the broken answers; each case is named after its name field.
INSTANTIATE_TEST_SUITE_P(
    Faults, ProbeAnswers,
    ::testing::Values(ProbeCase{"status_200", {.probe = ProbeAnswer::whole_file_200}},
                      ProbeCase{"no_content_range", {.probe = ProbeAnswer::without_content_range}},
                      ProbeCase{"unknown_total", {.probe = ProbeAnswer::unknown_total}},
                      ProbeCase{"never_answered", {.probe = ProbeAnswer::never}},
                      ProbeCase{"total_below_two_mebibytes", {.probe_total_text = "2097151"}},
                      ProbeCase{"total_zero", {.probe_total_text = "0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadEngineTest, ProbeUsesTheHeadWithoutWaitingForItsBody) {
    const std::string body = testing::patterned_bytes(3 * MIB);
    // The probe's body is held back 3 s while its bound is 1 s, so the size must come from the
    // head alone, or the probe would time out and the file arrive in one stream.
    m_server.serve("/tool.exe", {.body = body, .probe_body_delay = 3000ms});
    DownloadTimings timings = FAST;
    timings.probe_timeout = 1000ms;

    ASSERT_TRUE(download("jsonview", m_server.url("/tool.exe"), timings).has_value());

    EXPECT_TRUE(testing::read_file(program_path("jsonview")) == body);
    // 3 MiB gives 3145728 >> 21 = 1, raised to 2 ranges.
    EXPECT_EQ(count_requests(m_server.requests(), false), 2u) << "two ranges from the probe's total";
}

TEST_F(DownloadEngineTest, TotalWithBlanksAfterItStillGivesRanges) {
    const std::string body = testing::patterned_bytes(2 * MIB);
    // content_range_total trims the trailing blanks, so 2097152 still reaches the threshold.
    m_server.serve("/tool.exe", {.body = body, .probe_total_text = "2097152  "});

    ASSERT_TRUE(download("jsonview", m_server.url("/tool.exe")).has_value());

    EXPECT_TRUE(testing::read_file(program_path("jsonview")) == body);
    // 2 MiB is exactly the threshold, which gives two ranges.
    EXPECT_EQ(count_requests(m_server.requests(), false), 2u);
}

// ---- failing transfers: three attempts, clean-up, the old program kept

struct FailureCase {
    const char* name;
    ServedFile file;
};

class FailingTransfers : public DownloadEngineTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailingTransfers, FailThreeTimesLeaveNoTemporaryFilesAndKeepTheOldProgram) {
    ServedFile file = GetParam().file;
    // Cases that give no body get 3 MiB, enough for ranges whenever the probe yields a size.
    if (file.body.empty()) {
        file.body = testing::patterned_bytes(3 * MIB);
    }
    m_server.serve("/tool.exe", file);
    // The old program must come through all three failed attempts unchanged.
    testing::write_file(program_path("colorpalette"), "old program", true);
    // left by an earlier download that was cut off
    testing::write_file(m_folder.path() / "larkspur_colorpalette.download.part7", "stale");
    // A file the engine did not create must stay in the folder.
    testing::write_file(m_folder.path() / "keep.txt", "not ours");

    const auto result = download("colorpalette", m_server.url("/tool.exe"));

    ASSERT_FALSE(result.has_value());
    // Whatever broke inside the attempts, after three of them the answer is the general failure
    // text.
    EXPECT_EQ(result.error(), "工具下载失败");
    EXPECT_EQ(testing::read_file(program_path("colorpalette")), "old program");
    // The stale .part7 is gone as well, though a 3 MiB plan only uses part0 and part1.
    EXPECT_EQ(leftovers("colorpalette"), std::vector<std::string>{"keep.txt"});
    EXPECT_EQ(count_requests(m_server.requests(), true), 3u) << "one probe per attempt";
    EXPECT_EQ(reset_positions(m_events.events()).size(), 3u) << "one reset event per attempt";
    // A failed run never sends a final event at 100.
    EXPECT_NE(m_events.events().back().progress.percent, 100);
}

// Range faults break the ranged path; not_found and stream_cut_mid_body spoil the probe so the
// one-stream path is the one that fails.
INSTANTIATE_TEST_SUITE_P(
    Faults, FailingTransfers,
    ::testing::Values(
        FailureCase{"range_answered_200", {.ranges = RangeAnswer::whole_file_200}},
        FailureCase{"range_with_fewer_bytes", {.ranges = RangeAnswer::fewer_bytes}},
        FailureCase{"range_cut_mid_body", {.ranges = RangeAnswer::cut_mid_body}},
        FailureCase{"range_from_another_offset", {.ranges = RangeAnswer::other_offset}},
        FailureCase{"range_without_content_range", {.ranges = RangeAnswer::without_content_range}},
        FailureCase{"range_of_another_total", {.ranges = RangeAnswer::other_total}},
        FailureCase{"not_found", {.probe = ProbeAnswer::without_content_range, .status = 404}},
        FailureCase{"stream_cut_mid_body",
                    {.probe = ProbeAnswer::without_content_range, .cut_whole_after = 1'000'000}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloadEngineTest, RedirectOntoPlainHttpIsNotFollowed) {
    m_server.serve("/tool.exe", {.body = "program"});
    // /moved.exe answers with a redirect to a plain-http address on the same server.
    m_server.serve("/moved.exe", {.redirect_to = m_server.url("/tool.exe")});

    const auto result = download("jsonformat", m_server.url("/moved.exe"));

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "工具下载失败");
    // Every request went to /moved.exe, so no attempt fetched the redirect target.
    for (const auto& request : m_server.requests()) {
        EXPECT_EQ(request.target, "/moved.exe");
    }
}

TEST_F(DownloadEngineTest, FailedAttemptsWaitHalfASecondTimesTheirNumber) {
    // Ranges answered with 200 fail each attempt quickly, so the time measured is mostly the
    // waits.
    m_server.serve("/tool.exe",
                   {.body = testing::patterned_bytes(3 * MIB), .ranges = RangeAnswer::whole_file_200});
    const auto started = std::chrono::steady_clock::now();

    // Default timings, whose waits the checks below expect to be at least 500, 1000 and 1500 ms.
    const auto result = download("stampconv", m_server.url("/tool.exe"), DownloadTimings{});

    const auto answered = std::chrono::steady_clock::now();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "工具下载失败");
    const auto events = m_events.events();
    const std::vector<std::size_t> resets = reset_positions(events);
    ASSERT_EQ(resets.size(), 3u);
    EXPECT_GE(events[resets[1]].time - events[resets[0]].time, 500ms);
    EXPECT_GE(events[resets[2]].time - events[resets[1]].time, 1000ms);
    // No reset follows the third failure, so its wait is measured up to the answer.
    EXPECT_GE(answered - events[resets[2]].time, 1500ms) << "the wait follows the third failure too";
    EXPECT_LT(answered - started, 20s);
    EXPECT_EQ(leftovers("stampconv"), std::vector<std::string>{});
}

TEST_F(DownloadEngineTest, UnreadableHttpsAddressFailsEveryAttemptWithoutTouchingTheNetwork) {
    const auto result = download("jsonformat", "https://[");
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "工具下载失败");
    EXPECT_EQ(reset_positions(m_events.events()).size(), 3u);
}

TEST_F(DownloadEngineTest, EmptyBodyIsRefusedAndTheOldProgramKept) {
    m_server.serve("/tool.exe", {.body = ""});
    testing::write_file(program_path("filebase64"), "old program", true);

    const auto result = download("filebase64", m_server.url("/tool.exe"));

    ASSERT_FALSE(result.has_value());
    // An empty body is answered with its own text, not the general failure text.
    EXPECT_EQ(result.error(), "下载内容为空");
    EXPECT_EQ(testing::read_file(program_path("filebase64")), "old program");
    EXPECT_EQ(leftovers("filebase64"), std::vector<std::string>{});
}

TEST_F(DownloadEngineTest, ProgramStartedDuringTheTransferIsNotReplaced) {
    const std::filesystem::path tool = program_path("jsonformat");
    // A copy of /bin/sleep is the old program, so it can really be started.
    std::filesystem::copy_file("/bin/sleep", tool);
    const auto gate = std::make_shared<std::atomic<bool>>(false);
    // The gate holds the body back until the program is running, so the swap comes while it is in
    // use.
    m_server.serve("/tool.exe", {.body = "new program", .body_gate = gate});

    auto download_running =
        std::async(std::launch::async, [&] { return download("jsonformat", m_server.url("/tool.exe")); });
    // A non-probe request reaching the server shows that the transfer is under way.
    while (count_requests(m_server.requests(), false) == 0) {
        std::this_thread::sleep_for(5ms);
    }
    std::string program = tool.native();
    std::string seconds = "30";
    char* arguments[] = {program.data(), seconds.data(), nullptr};
    pid_t running = 0;
    const int started = ::posix_spawn(&running, program.c_str(), nullptr, nullptr, arguments, environ);
    // The gate opens only after the spawn, so the swap meets a running program and gets the Text
    // file busy error that the expected text names.
    gate->store(true);
    const auto result = download_running.get();
    // Checked after get(), so the download has finished even when the spawn failed.
    ASSERT_EQ(started, 0);
    ASSERT_GT(running, 0);
    ::kill(running, SIGKILL);
    ::waitpid(running, nullptr, 0);

    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(),
              "无法替换旧工具，请先关闭 larkspur_jsonformat 后重试: Text file busy (os error 26)");
    // The running program is untouched, still byte for byte /bin/sleep.
    EXPECT_EQ(testing::read_file(tool), testing::read_file("/bin/sleep"));
    EXPECT_EQ(testing::read_file(tool.parent_path() / "larkspur_jsonformat.download"), "new program")
        << "the complete download stays for the next attempt to remove";

    // With the process gone, a second download replaces the program and removes the leftover
    // .download file.
    ASSERT_TRUE(download("jsonformat", m_server.url("/tool.exe")).has_value());
    EXPECT_EQ(testing::read_file(tool), "new program");
    EXPECT_EQ(leftovers("jsonformat"), std::vector<std::string>{});
}

// A link planted while the ranges arrive, at the download's temporary file or in place of a part file, never
// makes the launcher write into the user's file it points to or take that file into the program: the attempt
// fails, the next one downloads the program whole. The user's file is as long as the part, so that a join
// through the link would come out at the right size.
class PlantedLinks : public DownloadEngineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlantedLinks, AreNeverWrittenOrReadThrough) {
    const std::string body = testing::patterned_bytes(3 * MIB);
    const auto gate = std::make_shared<std::atomic<bool>>(false);
    m_server.serve("/tool.exe", {.body = body, .body_gate = gate});
    TestFolder user;
    const std::filesystem::path canary = user.path() / "canary.txt";
    // For 3 MiB the first range is 1572864 bytes, so the canary holds that many.
    const std::string users_own(plan_segments(body.size()).front().length(), 'u');
    testing::write_file(canary, users_own);
    const std::filesystem::path planted = m_folder.path() / GetParam();
    // Only the part-file case must wait for the part to exist before replacing it.
    const bool replaces_a_part = planted.native().ends_with(".part0");

    auto download_running =
        std::async(std::launch::async, [&] { return download("htmlminify", m_server.url("/tool.exe")); });
    const auto ready = [&] {
        // Both range requests have arrived, so the ranged attempt is under way before the link is
        // planted.
        return count_requests(m_server.requests(), false) >= 2 &&
               (!replaces_a_part || std::filesystem::exists(planted));
    };
    // The 10 s bound turns a start that never comes into a test failure instead of a hang.
    const auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!ready() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(ready()) << "the ranges never began";
    // The real file is removed first so that the link can take its name.
    std::filesystem::remove(planted);
    std::filesystem::create_symlink(canary, planted);
    gate->store(true);
    const auto result = download_running.get();

    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(testing::read_file(canary) == users_own) << "the user's file was written";
    // The program is a regular file, not the planted link renamed into place.
    EXPECT_FALSE(std::filesystem::is_symlink(program_path("htmlminify")));
    EXPECT_TRUE(testing::read_file(program_path("htmlminify")) == body) << "the program is not the body";
    EXPECT_EQ(leftovers("htmlminify"), std::vector<std::string>{});
}

// Case 0 plants the link at the temporary file and case 1 at the first part file; they are named
// whole and part.
INSTANTIATE_TEST_SUITE_P(TemporaryFiles, PlantedLinks,
                         ::testing::Values("larkspur_htmlminify.download", "larkspur_htmlminify.download.part0"),
                         [](const auto& info) { return std::string(info.index == 0 ? "whole" : "part"); });

TEST_F(DownloadEngineTest, LeftoverTemporaryFileIsRemovedBeforeTheFirstAttempt) {
    // A leftover from an earlier download must be gone even though every attempt here fails.
    testing::write_file(m_folder.path() / "larkspur_htmlminify.download", "half a download");
    // A probe that never answers, bounded at 100 ms, sends each attempt to one stream, where the
    // empty body fails it.
    m_server.serve("/tool.exe", {.body = "", .probe = ProbeAnswer::never});
    DownloadTimings timings = FAST;
    timings.probe_timeout = 100ms;

    EXPECT_FALSE(download("htmlminify", m_server.url("/tool.exe"), timings).has_value());
    // Nothing remains: the leftover was removed and the failed attempts left no file of their own.
    EXPECT_EQ(leftovers("htmlminify"), std::vector<std::string>{});
}

} // namespace
} // namespace larkspur::downloads
