/*
 * Checks frame::encode_base64 and decode_base64 with the standard alphabet. It covers round trips
 * at each length remainder, decoding that tolerates blanks and missing padding, and the exact
 * error text for each kind of bad input.
 */
#include <frame/base64.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(Base64, EncodesEveryLengthWithPaddingAndDecodesItBack) {
    // Lengths 0 to 4 cover every remainder modulo 3: one leftover byte gives two "=", two give
    // one, and three give none. The last row checks that bytes 0x00, 0x01, 0xfe and 0xff use "A",
    // "+" and "/".
    for (const auto& [bytes, text] : std::initializer_list<std::pair<std::string, std::string>>{
             {"", ""},
             {"f", "Zg=="},
             {"fo", "Zm8="},
             {"foo", "Zm9v"},
             {"foob", "Zm9vYg=="},
             {"\0\1\xfe\xff"s, "AAH+/w=="},
         }) {
        EXPECT_EQ(frame::encode_base64(bytes), text);
        auto decoded = frame::decode_base64(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error();
        EXPECT_EQ(*decoded, bytes) << text;
    }
}

TEST(Base64, AcceptsLineBreaksBlanksAndMissingPadding) {
    // Newlines, carriage returns, spaces and tabs are skipped anywhere, even between the "="
    // signs. Unpadded input decodes as if padded: "QUJDREU" ends in a group of 3 characters, which
    // gives 2 bytes.
    for (const auto& [text, bytes] : std::initializer_list<std::pair<std::string, std::string>>{
             {"QUJD\nRA==", "ABCD"},
             {"QUJD\r\nRA==\r\n", "ABCD"},
             {" Q U J D\tRA = = ", "ABCD"},
             {"QUJDRA", "ABCD"},
             {"QUJDREU", "ABCDE"},
             {"\n", ""},
         }) {
        auto decoded = frame::decode_base64(text);
        ASSERT_TRUE(decoded) << text << ": " << decoded.error();
        EXPECT_EQ(*decoded, bytes) << text;
    }
}

TEST(Base64, RefusesBadInputSayingWhy) {
    const std::string outside = "the data is not valid base64: it holds a character outside the base64 alphabet";
    const std::string early_padding =
        "the data is not valid base64: a padding \"=\" stands elsewhere than at its end";
    const std::string lone = "the data is not valid base64: its last group holds a single character";
    // A last group of one character holds only 6 bits, too few for a byte, so "Q" and "QUJDR" are
    // refused. A vertical tab is not among the skipped blanks, and a NUL or a two-byte UTF-8
    // letter counts as outside the alphabet.
    for (const auto& [text, error] : std::initializer_list<std::pair<std::string, std::string>>{
             {"QQ==QUFB", early_padding}, // data after the padding
             {"QQ=", early_padding},      // padding that does not close a group of four
             {"====", early_padding},
             {"QUJD=RA=", early_padding},
             {"Q", lone},
             {"QUJDR", lone},
             {"QUJD\vRA==", outside},
             {"QU-D", outside}, // the address-safe alphabet is another codec
             {"QUJ\xc3\xa9", outside},
             {"QU\0D"s, outside},
         }) {
        auto decoded = frame::decode_base64(text);
        ASSERT_FALSE(decoded) << text << " decoded to " << decoded->size() << " bytes";
        EXPECT_EQ(decoded.error(), error) << text;
    }
}

} // namespace
