/*
 * Checks the handover frame that encode_handover builds and decode_handover reads. The frame is a
 * tag, a length and then the working folder and each argument, each ending in a zero byte.
 * raw_handover_frame builds frames by hand so that each field can be set on its own: to match the
 * expected bytes, to set up a bad case, or to probe the size limit at handover_max_bytes. Decoding
 * gives no value for any frame it refuses, and otherwise returns the folder and arguments exactly
 * as they were encoded.
 */
#include "../raw_handover_frame.hpp"

#include <frame/handover.hpp>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(Handover, EncodesTagLengthAndOneZeroTerminatedStringEach) {
    const Bytes bytes = frame::encode_handover("/home/me", {"/usr/bin/larkspurtool", "--x"});
    // The explicit length keeps the embedded zeros. Traced: "/home/me" is 8+1 bytes,
    // "/usr/bin/larkspurtool" is 21+1 and "--x" is 3+1, which makes 35.
    const std::string payload = std::string("/home/me\0/usr/bin/larkspurtool\0--x\0", 35);
    EXPECT_EQ(bytes, raw_handover_frame(1542, payload.size(), payload));
}

// Any character a path may hold arrives as it was: "|", which an older form joined the strings with, and bytes
// that are not UTF-8, which the caller decides about.
TEST(Handover, RoundTripsFolderAndArgumentsExactly) {
    // The cases include an empty folder with no arguments and empty argument strings. The literal
    // "\xFF" is closed before "b" so that b is not read as part of the hex escape.
    const struct {
        std::string folder;
        std::vector<std::string> arguments;
    } cases[] = {
        {"/home/me", {"/usr/bin/larkspurtool"}},
        {"/home/我的/文档", {"/opt/larkspur_editor", "笔记.md", ""}},
        {"", {}},
        {"/tmp", {"", ""}},
        {"/home/me/proj|2024", {"/opt/larkspur_editor", "notes.md"}},
        {"/w|x", {"/bin/p", "a|b.md", "|", "||"}},
        {"/home/a\xFF"
         "b",
         {"/bin/p", "\xC0\xAF.md", "\xE6\x96"}},
    };
    for (const auto& c : cases) {
        // Each case goes through encode and then decode, so the two functions must agree on every
        // byte value, zero excepted.
        const auto decoded = frame::decode_handover(frame::encode_handover(c.folder, c.arguments));
        ASSERT_TRUE(decoded.has_value()) << c.folder;
        EXPECT_EQ(decoded->working_folder, c.folder);
        EXPECT_EQ(decoded->arguments, c.arguments);
    }
}

// Bytes after the stated length are not read, not even a trailing zero that would otherwise end
// one more string.
TEST(Handover, IgnoresBytesPastTheLength) {
    Bytes longer = frame::encode_handover("/w", {"a"});
    longer.insert(longer.end(), {'x', 'y', 0});
    const auto decoded = frame::decode_handover(longer);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->arguments, std::vector<std::string>{"a"});
}

TEST(Handover, RefusesBadFrames) {
    // Nine bytes of text; terminated adds the final zero, which makes ten. The no-terminator case
    // states length 9, so its last counted byte is not zero.
    const std::string text = std::string("/w\0/bin/p", 9);
    const std::string terminated = text + std::string(1, '\0');
    const Bytes good = raw_handover_frame(1542, terminated.size(), terminated);
    // The hand-built good frame must decode, so each case below fails for its own change alone.
    ASSERT_TRUE(frame::decode_handover(good).has_value());

    // The first seven bytes alone are refused, as is a length one byte past the data, a length of
    // zero, and the largest value that fits in 32 bits.
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"short header", Bytes(good.begin(), good.begin() + 7)},
        {"wrong tag", frame::encode_handover("/w", {"/bin/p"}, 1543)},
        {"tag zero", raw_handover_frame(0, terminated.size(), terminated)},
        {"no terminator", raw_handover_frame(1542, text.size(), text)},
        {"zero length", raw_handover_frame(1542, 0, "")},
        {"truncated", Bytes(good.begin(), good.end() - 1)},
        {"length past the frame", raw_handover_frame(1542, 4000, terminated)},
        {"oversized length", raw_handover_frame(1542, frame::handover_max_bytes + 1, terminated)},
        {"largest length", raw_handover_frame(1542, 0xFFFFFFFF, terminated)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(frame::decode_handover(c.bytes).has_value()) << c.name;
}

// A folder of handover_max_bytes - 1 characters plus its zero fills the limit exactly; one more
// character is refused.
TEST(Handover, AcceptsTheLargestAllowedText) {
    const std::string folder(frame::handover_max_bytes - 1, 'a');
    const auto decoded = frame::decode_handover(frame::encode_handover(folder, {}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->working_folder.size(), folder.size());
    EXPECT_FALSE(frame::decode_handover(frame::encode_handover(folder + "a", {})).has_value());
}

} // namespace
