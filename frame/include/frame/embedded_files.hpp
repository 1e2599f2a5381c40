#pragma once
// The front end's files, Brotli-compressed into the executable by a build step (frame_embed_web in CMake).
#include <frame/result.hpp>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

struct EmbeddedFile {
    std::string_view key;                      // path under the front-end root, beginning with "/"
    std::span<const unsigned char> compressed; // Brotli stream
    std::size_t original_size;
};

class EmbeddedFiles {
public:
    EmbeddedFiles() = default;
    explicit EmbeddedFiles(std::span<const EmbeddedFile> files) : m_files(files) {}

    // The decompressed bytes of the file under key, or nothing when no such key exists.
    std::optional<std::vector<unsigned char>> read(std::string_view key) const;
    bool contains(std::string_view key) const;
    std::size_t size() const { return m_files.size(); }

private:
    std::span<const EmbeddedFile> m_files;
};

// Content type served for a path, by its extension ("text/javascript" for scripts and modules).
std::string_view content_type_for(std::string_view path);

// Brotli helpers, shared by the generator and the tests.
std::vector<unsigned char> brotli_compress(std::span<const unsigned char> bytes, int quality);
Result<std::vector<unsigned char>> brotli_decompress(std::span<const unsigned char> compressed, std::size_t original_size);

} // namespace frame
