/*
 * Wraps Brotli one-shot compression and decompression of whole buffers. Compression aborts on
 * failure. Decompression fails unless the output has exactly the recorded size.
 */
#include <frame/embedded_files.hpp>

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace frame {

std::vector<unsigned char> brotli_compress(std::span<const unsigned char> bytes, int quality) {
    // Out-of-range qualities are clamped, so 20 becomes BROTLI_MAX_QUALITY.
    quality = std::clamp(quality, BROTLI_MIN_QUALITY, BROTLI_MAX_QUALITY);
    std::vector<unsigned char> compressed(BrotliEncoderMaxCompressedSize(bytes.size()) + 16);
    std::size_t compressed_size = compressed.size();
    // A pointer to a real byte is passed for empty input, because data() of an empty span may be
    // null.
    const unsigned char empty = 0;
    const int ok =
        BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                              bytes.empty() ? &empty : bytes.data(), &compressed_size, compressed.data());
    if (ok != BROTLI_TRUE) {
        // Only a too small output buffer fails, and the buffer has the encoder's own worst-case size.
        std::fprintf(stderr, "brotli compression of %zu bytes failed\n", bytes.size());
        std::abort();
    }
    // The buffer shrinks from its worst-case size to the size the encoder reported.
    compressed.resize(compressed_size);
    return compressed;
}

Result<std::vector<unsigned char>> brotli_decompress(std::span<const unsigned char> compressed,
                                                     std::size_t original_size) {
    // One spare byte: a stream longer than recorded then fails instead of fitting by chance.
    std::vector<unsigned char> bytes(original_size + 1);
    std::size_t decoded_size = bytes.size();
    const unsigned char empty = 0;
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        compressed.size(), compressed.empty() ? &empty : compressed.data(), &decoded_size, bytes.data());
    if (result != BROTLI_DECODER_RESULT_SUCCESS)
        return fail("the compressed data is damaged or longer than " + std::to_string(original_size) +
                    " bytes");
    // Streams that decode to fewer bytes than recorded fail here.
    if (decoded_size != original_size)
        return fail("the compressed data holds " + std::to_string(decoded_size) + " bytes, expected " +
                    std::to_string(original_size));
    bytes.resize(original_size);
    return bytes;
}

} // namespace frame
