#include "../raw_handover_frame.hpp"

#include <frame/handover.hpp>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<unsigned char>;

TEST(Handover, EncodesTagLengthAndZeroTerminatedText) {
    const Bytes bytes = frame::encode_handover("/home/me", {"/usr/bin/larkspurtool", "--x"});
    const std::string text = "/home/me|/usr/bin/larkspurtool|--x";
    EXPECT_EQ(bytes, raw_handover_frame(1542, text.size() + 1, text + std::string(1, '\0')));
}

TEST(Handover, RoundTripsFolderAndArguments) {
    const struct {
        std::string folder;
        std::vector<std::string> arguments;
    } cases[] = {
        {"/home/me", {"/usr/bin/larkspurtool"}},
        {"/home/我的/文档", {"/opt/larkspur_editor", "笔记.md", ""}},
        {"", {}},
        {"/tmp", {"", ""}},
    };
    for (const auto& c : cases) {
        const auto decoded = frame::decode_handover(frame::encode_handover(c.folder, c.arguments));
        ASSERT_TRUE(decoded.has_value()) << c.folder;
        EXPECT_EQ(decoded->working_folder, c.folder);
        EXPECT_EQ(decoded->arguments, c.arguments);
    }
}

TEST(Handover, AnArgumentHoldingABarArrivesSplit) {
    const auto decoded = frame::decode_handover(frame::encode_handover("/w|x", {"/bin/p", "a|b"}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->working_folder, "/w");
    EXPECT_EQ(decoded->arguments, (std::vector<std::string>{"x", "/bin/p", "a", "b"}));
}

TEST(Handover, ReadsUpToTheFirstZeroAndIgnoresTrailingBytes) {
    const std::string payload = std::string("/w|a\0|ignored", 13);
    auto decoded =
        frame::decode_handover(raw_handover_frame(1542, payload.size() + 1, payload + std::string(1, '\0')));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->arguments, std::vector<std::string>{"a"});

    Bytes longer = frame::encode_handover("/w", {"a"});
    longer.insert(longer.end(), {'x', 'y', 0});
    decoded = frame::decode_handover(longer);
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->arguments, std::vector<std::string>{"a"});
}

TEST(Handover, ReplacesInvalidUtf8) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"a\xFF"
         "b",
         "a\uFFFDb"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},                     // overlong form of "/"
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xE6\x96", "\uFFFD"},                           // truncated sequence: one replacement
        {"\xE6\x96x", "\uFFFDx"},
        {"\xF0\x9F\x98\x80 \xE4\xBD\xA0", "\U0001F600 你"},
    };
    for (const auto& c : cases) {
        const auto decoded = frame::decode_handover(frame::encode_handover(c.in, {}));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->working_folder, c.out);
    }
}

TEST(Handover, RefusesBadFrames) {
    const std::string text = "/w|/bin/p";
    const std::string terminated = text + std::string(1, '\0');
    const Bytes good = raw_handover_frame(1542, terminated.size(), terminated);
    ASSERT_TRUE(frame::decode_handover(good).has_value());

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

TEST(Handover, AcceptsTheLargestAllowedText) {
    const std::string folder(frame::handover_max_bytes - 1, 'a');
    const auto decoded = frame::decode_handover(frame::encode_handover(folder, {}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->working_folder.size(), folder.size());
    EXPECT_FALSE(frame::decode_handover(frame::encode_handover(folder + "a", {})).has_value());
}

} // namespace
