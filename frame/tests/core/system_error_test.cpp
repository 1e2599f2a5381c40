/*
 * Checks that system_error_text gives the C library's message for an errno code, then "(os error
 * N)", unknown codes included.
 */
#include <frame/result.hpp>

#include <cerrno>
#include <gtest/gtest.h>

TEST(SystemErrorText, IsTheSystemMessageWithTheCode) {
    EXPECT_EQ(frame::system_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(frame::system_error_text(ETXTBSY), "Text file busy (os error 26)");
    EXPECT_EQ(frame::system_error_text(99999), "Unknown error 99999 (os error 99999)");
}
