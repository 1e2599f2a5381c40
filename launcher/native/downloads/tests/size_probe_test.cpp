/*
 * Checks content_range_total, which takes the total size from a Content-Range value. It reads the
 * number after the last slash, or the whole value when there is no slash.
 */
#include "size_probe.hpp"

#include <gtest/gtest.h>

namespace larkspur::downloads {
namespace {

struct ContentRangeCase {
    const char* value;
    std::optional<std::uint64_t> total;
};

class ContentRangeTable : public ::testing::TestWithParam<ContentRangeCase> {};

TEST_P(ContentRangeTable, ReadsTheTotalAfterTheLastSlash) {
    EXPECT_EQ(content_range_total(GetParam().value), GetParam().total) << GetParam().value;
}

// Spaces and tabs around the number and a leading plus sign are accepted. Each of these gives no
// total: a value above the 64-bit maximum, an asterisk, a minus sign, trailing text, an empty
// total, or non-digit bytes.
INSTANTIATE_TEST_SUITE_P(Values, ContentRangeTable,
                         ::testing::Values(ContentRangeCase{"bytes 0-0/2097152", 2'097'152},
                                           ContentRangeCase{"bytes 0-0/2097151", 2'097'151},
                                           ContentRangeCase{"bytes 0-0/2097152  \t", 2'097'152},
                                           ContentRangeCase{"bytes 0-0/ +17", 17}, ContentRangeCase{"42", 42},
                                           ContentRangeCase{"bytes 0-0/0", 0},
                                           ContentRangeCase{"bytes 0-0/18446744073709551615", UINT64_MAX},
                                           ContentRangeCase{"bytes 0-0/18446744073709551616", std::nullopt},
                                           ContentRangeCase{"bytes 0-0/*", std::nullopt},
                                           ContentRangeCase{"bytes 0-0/-5", std::nullopt},
                                           ContentRangeCase{"bytes 0-0/12 kB", std::nullopt},
                                           ContentRangeCase{"bytes 0-0/", std::nullopt},
                                           ContentRangeCase{"bytes 0-0/\xC3\xA9", std::nullopt}));

} // namespace
} // namespace larkspur::downloads
