/*
 * Checks plan_segments, which splits a file size into consecutive inclusive byte ranges of equal
 * length, with a shorter last one. The table and two fixed examples pin both the range count and
 * the exact bounds.
 */
#include "segment_plan.hpp"

#include <gtest/gtest.h>

namespace larkspur::downloads {
namespace {

struct PlanCase {
    std::uint64_t total;
    std::size_t count;
    std::uint64_t chunk;
};

class SegmentPlanTable : public ::testing::TestWithParam<PlanCase> {};

TEST_P(SegmentPlanTable, SplitsIntoEqualRangesThatCoverTheFileExactly) {
    const PlanCase& plan_case = GetParam();
    const std::vector<Segment> plan = plan_segments(plan_case.total);
    ASSERT_EQ(plan.size(), plan_case.count);
    std::uint64_t next = 0;
    for (std::size_t index = 0; index < plan.size(); ++index) {
        EXPECT_EQ(plan[index].start, next);
        EXPECT_EQ(plan[index].start, index * plan_case.chunk);
        if (index + 1 < plan.size()) {
            EXPECT_EQ(plan[index].length(), plan_case.chunk);
        }
        // Ends are inclusive, so the next range starts one past this end.
        next = plan[index].end + 1;
    }
    EXPECT_EQ(next, plan_case.total);
}

// In these cases the count is the size over 2 MiB, rounded down and kept within 2 to 8. The chunk
// is the size over the count, rounded up: 2,097,153 over 2 ranges gives 1,048,577.
INSTANTIATE_TEST_SUITE_P(
    SizesFromTheTable, SegmentPlanTable,
    ::testing::Values(PlanCase{2'097'152, 2, 1'048'576}, PlanCase{4'194'304, 2, 2'097'152},
                      PlanCase{6'291'456, 3, 2'097'152}, PlanCase{10'000'000, 4, 2'500'000},
                      PlanCase{16'777'215, 7, 2'396'745}, PlanCase{16'777'216, 8, 2'097'152},
                      PlanCase{100'000'000, 8, 12'500'000}, PlanCase{2'097'153, 2, 1'048'577}));

TEST(SegmentPlan, SmallestRangedFileGivesTheTwoRangesTheServerSees) {
    EXPECT_EQ(plan_segments(2'097'152), (std::vector<Segment>{{0, 1'048'575}, {1'048'576, 2'097'151}}));
    EXPECT_EQ(plan_segments(10'000'000),
              (std::vector<Segment>{
                  {0, 2'499'999}, {2'500'000, 4'999'999}, {5'000'000, 7'499'999}, {7'500'000, 9'999'999}}));
}

TEST(SegmentPlan, LastRangeIsShorterWhenTheSizeDoesNotDivide) {
    const std::vector<Segment> plan = plan_segments(2'097'153);
    ASSERT_EQ(plan.size(), 2u);
    // 1,048,577 to 2,097,152 inclusive holds the remaining 1,048,576 bytes.
    EXPECT_EQ(plan[1], (Segment{1'048'577, 2'097'152}));
    EXPECT_EQ(plan[1].length(), 1'048'576u);
}

} // namespace
} // namespace larkspur::downloads
