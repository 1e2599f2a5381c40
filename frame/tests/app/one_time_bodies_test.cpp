#include <frame/one_time_bodies.hpp>
#include <gtest/gtest.h>

using frame::OneTimeBodies;

// Pieces never cut a UTF-8 sequence, join back to the text byte for byte, and are handed out once each.
TEST(OneTimeBodies, PiecesEndOnWholeSequencesJoinToTheTextAndAreTakenOnce) {
    // "a", then sequences of 2, 3 and 4 bytes, repeated.
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += "a\xC3\xA9\xE6\x96\x87\xF0\x9F\x93\x9D";
    for (std::size_t piece_size : {1u, 2u, 3u, 4u, 5u, 7u, 64u, 10'000u}) {
        SCOPED_TRACE(piece_size);
        OneTimeBodies pieces("/.frame/bridge/answer/");
        auto paths = pieces.put_pieces(text, piece_size);
        std::string joined;
        for (const auto& path : paths) {
            EXPECT_TRUE(path.starts_with("/.frame/bridge/answer/"));
            auto piece = pieces.take(path);
            ASSERT_TRUE(piece);
            EXPECT_LE(piece->size, std::max<std::size_t>(piece_size, 4));
            std::string_view bytes(piece->text->data() + piece->offset, piece->size);
            if (piece_size >= 4) { // every piece starts a sequence: the text decodes piece by piece
                EXPECT_NE(static_cast<unsigned char>(bytes.front()) & 0xC0, 0x80);
            }
            joined += bytes;
            EXPECT_FALSE(pieces.take(path)) << "taken twice";
        }
        EXPECT_EQ(joined, text);
    }

    OneTimeBodies pieces("/p/");
    auto empty = pieces.put_pieces("", 4);
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(pieces.take(empty[0])->size, 0u);
    // Bytes that are not UTF-8 are cut anywhere rather than not at all.
    auto broken = pieces.put_pieces(std::string(10, '\x80'), 4);
    EXPECT_EQ(broken.size(), 3u);
}

// A page that went away never fetches its long answers: they are dropped with it, other pages' pieces stay.
TEST(OneTimeBodies, PiecesOfAPageThatWentAwayAreDropped) {
    OneTimeBodies pieces("/p/");
    auto gone = pieces.put_pieces("long answer", 4, "main");
    auto other = pieces.put_pieces("another", 4, "preview");
    pieces.forget_owner("main");
    for (const auto& path : gone)
        EXPECT_FALSE(pieces.take(path));
    for (const auto& path : other)
        EXPECT_TRUE(pieces.take(path));
}

// A whole body is served once through the route, with its type; the store gone, its addresses answer nothing.
TEST(OneTimeBodies, ABodyIsServedOnceThroughTheRoute) {
    auto bodies = std::make_shared<OneTimeBodies>("/.frame/fs/body/");
    auto route = OneTimeBodies::route(bodies, "application/octet-stream");
    EXPECT_EQ(route.path_prefix, "/.frame/fs/body/");
    auto path = bodies->put(std::string("\0bytes", 6), "main");
    auto served = route.serve(path);
    EXPECT_EQ(served.status, 200);
    EXPECT_EQ(served.content_type, "application/octet-stream");
    EXPECT_EQ(served.body, std::string("\0bytes", 6));
    EXPECT_EQ(route.serve(path).status, 404);
    auto pieces = bodies->put_pieces("abcdef", 4);
    EXPECT_EQ(route.serve(pieces[1]).body, "ef");
    auto left = bodies->put("left");
    bodies.reset();
    EXPECT_EQ(route.serve(left).status, 404);
}
