/*
 * Serves files built into the program. read finds an entry by exact key in m_files, unpacks its
 * Brotli data to the recorded original size and returns the bytes; contains does the same lookup
 * without unpacking. content_type_for picks a MIME type from a request path's extension for
 * whatever sends those bytes.
 */
#include <frame/embedded_files.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace frame {

// Scans the entries in order and stops at the first whose key matches; a key that is not in the
// table yields nullopt rather than an error.
std::optional<std::vector<unsigned char>> EmbeddedFiles::read(std::string_view key) const {
    for (const EmbeddedFile& file : m_files) {
        if (file.key != key)
            continue;
        // Each call unpacks afresh from the compressed bytes; nothing unpacked is kept between
        // calls.
        Result<std::vector<unsigned char>> bytes = brotli_decompress(file.compressed, file.original_size);
        if (!bytes) {
            // The table is built into the program: a file that does not unpack is a broken build.
            std::fprintf(stderr, "embedded file %.*s is damaged: %s\n", static_cast<int>(key.size()),
                         key.data(), bytes.error().c_str());
            std::abort();
        }
        return std::move(*bytes);
    }
    return std::nullopt;
}

bool EmbeddedFiles::contains(std::string_view key) const {
    return std::ranges::any_of(m_files, [key](const EmbeddedFile& file) { return file.key == key; });
}

std::string_view content_type_for(std::string_view path) {
    // Drops any query or fragment first; with neither, find_first_of gives npos and the whole path
    // is kept. Example: "/assets/App.JS?v=3" becomes "/assets/App.JS", then the name "App.JS" and
    // the extension "js", which maps to text/javascript.
    path = path.substr(0, path.find_first_of("?#"));
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A name with no dot has no extension, and neither does the empty name left by a path ending
    // in a slash.
    if (dot == std::string_view::npos)
        return "application/octet-stream";

    std::string extension(name.substr(dot + 1));
    std::ranges::transform(extension, extension.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    });

    static constexpr std::array<std::pair<std::string_view, std::string_view>, 21> types = {{
        {"html", "text/html"},        {"htm", "text/html"},         {"js", "text/javascript"},
        {"mjs", "text/javascript"},   {"cjs", "text/javascript"},   {"css", "text/css"},
        {"json", "application/json"}, {"map", "application/json"},  {"png", "image/png"},
        {"jpg", "image/jpeg"},        {"jpeg", "image/jpeg"},       {"jfif", "image/jpeg"},
        {"svg", "image/svg+xml"},     {"gif", "image/gif"},         {"webp", "image/webp"},
        {"ico", "image/x-icon"},      {"woff", "font/woff"},        {"woff2", "font/woff2"},
        {"ttf", "font/ttf"},          {"wasm", "application/wasm"}, {"txt", "text/plain"},
    }};
    for (const auto& [known, type] : types) {
        if (known == extension)
            return type;
    }
    return "application/octet-stream";
}

} // namespace frame
