/*
 * Checks how download progress events are built and sent. Each table case calls one of the two
 * emit functions with a sink that collects events, then compares the single event's tool id,
 * downloaded count, total and percent. Two further tests check the JSON payload text, and check
 * that a throwing or empty sink does not throw into the caller.
 */
#include "progress_reporting.hpp"
#include <frame/json.hpp>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace larkspur::downloads {
namespace {

struct ProgressCase {
    bool capped;
    std::uint64_t downloaded;
    std::optional<std::uint64_t> total;
    std::uint64_t sent_downloaded;
    std::optional<int> percent;
};

class ProgressTable : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(ProgressTable, BuildsThePayload) {
    const ProgressCase& progress_case = GetParam();
    std::vector<ToolDownloadProgress> events;
    // The sink captures the vector by reference, so every event the emit call sends lands here.
    const ProgressSink sink = [&](const ToolDownloadProgress& progress) { events.push_back(progress); };
    // The capped path keeps downloaded below the total: 1000 or 5000 of 1000 both send 999 and 99
    // percent. A zero or unknown total passes downloaded through with no percent.
    if (progress_case.capped) {
        emit_progress_capped(sink, "jsonformat", progress_case.downloaded, progress_case.total);
    } else {
        emit_download_progress(sink, "jsonformat", progress_case.downloaded, progress_case.total);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].tool_id, "jsonformat");
    EXPECT_EQ(events[0].downloaded, progress_case.sent_downloaded);
    EXPECT_EQ(events[0].total, progress_case.total);
    EXPECT_EQ(events[0].percent, progress_case.percent);
}

constexpr std::uint64_t MAX = std::numeric_limits<std::uint64_t>::max();

// Percent is downloaded times 100 over total, clamped to 100 and truncated: 2000 of 1000 gives
// 100, and 999 of 1000 gives 99. For MAX of MAX, MAX times 100 stays at MAX, and MAX over MAX
// gives 1. A zero or missing total gives no percent.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressTable,
    ::testing::Values(ProgressCase{false, 500, 1000, 500, 50}, ProgressCase{false, 500, 0, 500, std::nullopt},
                      ProgressCase{false, 500, std::nullopt, 500, std::nullopt},
                      ProgressCase{false, 2000, 1000, 2000, 100}, ProgressCase{false, 999, 1000, 999, 99},
                      ProgressCase{false, MAX, MAX, MAX, 1}, // the product is held at the largest value
                      ProgressCase{true, 1000, 1000, 999, 99}, ProgressCase{true, 5000, 1000, 999, 99},
                      ProgressCase{true, 1000, 0, 1000, std::nullopt},
                      ProgressCase{true, 1000, std::nullopt, 1000, std::nullopt}));

TEST(ProgressReporting, PayloadHasThePageFieldNamesAndNulls) {
    // Keys come out in alphabetical order, and a missing total or percent is written as JSON null
    // rather than left out.
    EXPECT_EQ(frame::json_text(to_json(make_download_progress("editor", 0, std::nullopt))),
              R"({"downloaded":0,"percent":null,"toolId":"editor","total":null})");
    EXPECT_EQ(frame::json_text(to_json(make_download_progress("editor", 5, 10))),
              R"({"downloaded":5,"percent":50,"toolId":"editor","total":10})");
}

TEST(ProgressReporting, AFailingSinkDoesNotStopTheCaller) {
    const ProgressSink throwing = [](const ToolDownloadProgress&) {
        throw std::runtime_error("window gone");
    };
    // An empty sink must be tolerated as well as one that throws.
    EXPECT_NO_THROW(emit_download_progress(throwing, "editor", 1, 2));
    EXPECT_NO_THROW(emit_download_progress(ProgressSink{}, "editor", 1, 2));
}

} // namespace
} // namespace larkspur::downloads
