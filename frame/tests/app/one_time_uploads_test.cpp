#include "app/one_time_uploads.hpp"
#include <gtest/gtest.h>

using frame::OneTimeUploads;

// An upload address takes one body, from the document it was reserved for, and gives it to one call of that
// document; addresses are never guessed from one another.
TEST(OneTimeUploads, EachAddressTakesOneBodyFromItsDocumentAndGivesItOnce) {
    OneTimeUploads uploads("/.frame/bridge/upload/");
    const OneTimeUploads::Owner page{"main", 1};
    const OneTimeUploads::Owner other_window{"other", 1};
    const OneTimeUploads::Owner same_window_later{"main", 2};

    auto path = uploads.reserve(page);
    auto second = uploads.reserve(page);
    EXPECT_TRUE(path.starts_with("/.frame/bridge/upload/"));
    EXPECT_EQ(path.size(), std::string("/.frame/bridge/upload/").size() + 32);
    EXPECT_NE(path, second);

    EXPECT_FALSE(uploads.start_receiving(path, other_window));
    EXPECT_FALSE(uploads.start_receiving("/.frame/bridge/upload/0123456789abcdef0123456789abcdef", page));
    EXPECT_FALSE(uploads.claim(path, page)) << "no body has arrived yet";
    path = uploads.reserve(page);
    ASSERT_TRUE(uploads.start_receiving(path, page));
    EXPECT_FALSE(uploads.start_receiving(path, page)) << "a second body for the same address";
    uploads.received(path, std::string("# 文档\n"));
    EXPECT_FALSE(uploads.claim(path, other_window));
    auto body = uploads.claim(path, page);
    ASSERT_TRUE(body) << body.error();
    EXPECT_EQ(*body, "# 文档\n");
    EXPECT_FALSE(uploads.claim(path, page)) << "claimed twice";

    // A body that could not be read whole is refused to the call.
    auto broken = uploads.reserve(page);
    ASSERT_TRUE(uploads.start_receiving(broken, page));
    uploads.received(broken, std::nullopt);
    auto refused = uploads.claim(broken, page);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "a long text of the call could not be read");

    // A new document of the window drops what the old one reserved or sent.
    auto old = uploads.reserve(page);
    ASSERT_TRUE(uploads.start_receiving(old, page));
    uploads.received(old, std::string("old"));
    uploads.reserve(same_window_later);
    EXPECT_FALSE(uploads.claim(old, page));
}
