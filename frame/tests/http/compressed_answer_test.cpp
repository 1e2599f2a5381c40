// Answers sent compressed (gzip, deflate, br) reach the page decoded, with their heads as sent; a small answer
// that expands past the cap on a held body fails with the cap's text, and the memory goes back.
#include "../posix/temporary_folder.hpp"
#include "loopback_http_server.hpp"

#include <frame/http_facility.hpp>
#include <http/http_transfer.hpp>

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <unistd.h>

namespace {

using frame::testing::LoopbackHttpServer;
using frame::testing::WireRequest;
using frame::testing::WireResponse;

// zlib's deflate of `text`: windowBits 31 gives gzip, 15 the zlib format of the "deflate" coding. With a full
// flush after every `segment` bytes the compressor starts afresh each time, so equal segments give equal bytes.
std::string zlib_compress(const std::string& text, int window_bits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound is the largest output this input can take, so a single Z_FINISH call fits and
    // must end the stream.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // total_out trims the buffer to what was written.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string brotli_compress(const std::string& text) {
    // BrotliEncoderCompress overwrites size with the number of bytes written, which the resize
    // then keeps.
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    std::string out(size, '\0');
    EXPECT_TRUE(BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, text.size(),
                                      reinterpret_cast<const uint8_t*>(text.data()), &size,
                                      reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

// A gzip stream of `segments` MiB of zeros, built from one compressed MiB repeated: about 1 KiB per MiB.
std::string gzip_of_zeros(std::size_t segments) {
    const std::string zeros(1 << 20, '\0');
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // Each call feeds the same MiB of zeros with Z_FULL_FLUSH, which resets the compressor's
    // history, so one call's output can be repeated.
    auto flushed = [&] {
        std::string out(deflateBound(&stream, zeros.size()), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(zeros.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
        // The unused room left in avail_out is cut off.
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    std::string stream_bytes = flushed(); // the gzip head and the first MiB
    const std::string segment = flushed();
    deflateEnd(&stream);
    stream_bytes.reserve(stream_bytes.size() + segment.size() * segments);
    // Starting at 1 counts the first MiB that is already in stream_bytes: 2048 segments give 2048
    // MiB.
    for (std::size_t i = 1; i < segments; ++i)
        stream_bytes += segment;
    return stream_bytes; // no end: the cap comes first
}

std::size_t resident_bytes() {
    // The second field of statm is resident pages; multiplied by the page size it gives bytes.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

class CompressedAnswerTest : public ::testing::Test {
  protected:
    // A failed open fails the test with its error text and returns nullptr.
    std::unique_ptr<frame::HttpFacility> open_facility() {
        frame::HttpFacilityOptions options;
        // The cookie file sits in the test's temporary folder.
        options.cookie_file = folder.path() / ".cookies";
        options.origin = "larkspur://localhost";
        options.scope = {{"http://*"}, {}};
        auto opened = frame::HttpFacility::open(std::move(options));
        EXPECT_TRUE(opened) << opened.error();
        return opened ? std::move(*opened) : nullptr;
    }
    TemporaryFolder folder;
};

TEST_F(CompressedAnswerTest, GzipDeflateAndBrotliAnswersArriveDecodedWithTheirHeadsAsSent) {
    // Non-ASCII text and 5000 padding bytes, so the decoded body shows that multi-byte characters
    // and a longer stream survive each coding.
    const std::string text = "{\"名\":\"café\",\"pad\":\"" + std::string(5000, 'x') + "\"}";
    const std::vector<std::pair<std::string, std::string>> codings = {
        {"gzip", zlib_compress(text, 31)}, {"deflate", zlib_compress(text, 15)}, {"br", brotli_compress(text)}};
    LoopbackHttpServer server([&](const WireRequest& request) {
        for (const auto& [coding, bytes] : codings)
            if (request.target == "/" + coding)
                return WireResponse{200, "OK", {{"Content-Type", "application/json"}, {"Content-Encoding", coding}},
                                    bytes};
        return WireResponse{404, "Not Found", {}, {}};
    });
    auto facility = open_facility();
    for (const auto& [coding, bytes] : codings) {
        auto id = facility->start({"GET", server.url("/" + coding), {}, std::nullopt});
        ASSERT_TRUE(id) << id.error();
        auto head = facility->send(*id);
        ASSERT_TRUE(head) << coding << ": " << head.error();
        auto body = facility->read_body(head->response_id);
        ASSERT_TRUE(body) << coding << ": " << body.error();
        EXPECT_EQ(*body, text) << coding;
        const frame::HttpHeaderList expected_coding = {{"content-encoding", coding}};
        // Header names are compared in lower case; the content-encoding head reaches the page as
        // the server sent it.
        EXPECT_NE(std::ranges::find(head->headers, expected_coding[0]), head->headers.end()) << coding;
    }
    // The first request carried exactly one Accept-Encoding value, and it must name all three
    // codings.
    const auto asked = server.requests().at(0).values("accept-encoding");
    ASSERT_EQ(asked.size(), 1u);
    for (const char* coding : {"gzip", "deflate", "br"})
        EXPECT_NE(asked[0].find(coding), std::string::npos) << asked[0];
}

TEST_F(CompressedAnswerTest, AnAnswerExpandingPastTheCapFailsWithItsTextAndTheMemoryGoesBack) {
    const std::string bomb = gzip_of_zeros(2048); // 2 GiB of zeros in about 2 MB
    // Under 8 MiB on the wire, so any large memory use can only come from decoding.
    ASSERT_LT(bomb.size(), 8u << 20);
    LoopbackHttpServer server([&](const WireRequest&) {
        return WireResponse{200, "OK", {{"Content-Type", "text/plain"}, {"Content-Encoding", "gzip"}}, bomb};
    });
    auto facility = open_facility();
    // Resident memory is measured before the transfer, as the baseline for the check after the
    // failure.
    const std::size_t idle = resident_bytes();
    auto id = facility->start({"GET", server.url("/bomb"), {}, std::nullopt});
    ASSERT_TRUE(id) << id.error();
    auto head = facility->send(*id);
    ASSERT_TRUE(head) << head.error();
    auto body = facility->read_body(head->response_id);
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error(), frame::held_body_too_long_text);
    const std::size_t after = resident_bytes();
    // Growth under 64 MiB shows the expanded bytes past the cap were not kept after the failure.
    EXPECT_LT(after, idle + 64 * 1024 * 1024) << "idle " << idle << " bytes, after the failure " << after;
}

} // namespace
