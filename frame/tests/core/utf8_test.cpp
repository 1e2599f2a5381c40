/*
 * Checks is_valid_utf8 on valid text, stray bytes, cut-short sequences and surrogates, and that
 * path_text changes only broken sequences.
 */
#include <frame/utf8.hpp>
#include <gtest/gtest.h>

TEST(Utf8, TellsValidTextFromBrokenBytes) {
    EXPECT_TRUE(frame::is_valid_utf8(""));
    EXPECT_TRUE(frame::is_valid_utf8("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    EXPECT_FALSE(frame::is_valid_utf8("caf\xE9"));
    EXPECT_FALSE(frame::is_valid_utf8("\xE6\x96"));     // cut short
    EXPECT_FALSE(frame::is_valid_utf8("\xED\xA0\x80")); // a surrogate
}

TEST(Utf8, PathTextReplacesOnlyTheBrokenParts) {
    // One stray byte becomes one U+FFFD; the valid character in the next case is kept as it is.
    EXPECT_EQ(frame::path_text("/tmp/caf\xE9/tools"), "/tmp/caf\uFFFD/tools");
    EXPECT_EQ(frame::path_text("/tmp/\xE4\xBD\xA0"), "/tmp/你");
}
