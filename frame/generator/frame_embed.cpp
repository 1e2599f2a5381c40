// Build step: compresses every file of a front end's output folder with Brotli and writes a C++ source that
// defines the embedded-file table. The compressed bytes go into one blob file that the source pulls in with
// the assembler's .incbin, so even tens of megabytes compile in no time.
//
//   frame_embed --dist <folder> --symbol <name> --quality <0-11> --output <file.cpp> --blob <file.bin>
#include <frame/embedded_files.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Options {
    fs::path dist;
    std::string symbol;
    int quality = 9;
    fs::path output;
    fs::path blob;
};

struct InputFile {
    std::string key;
    fs::path path;
    std::size_t original_size = 0;
    std::vector<unsigned char> compressed;
};

[[noreturn]] void stop(const std::string& text) {
    std::fprintf(stderr, "frame_embed: %s\n", text.c_str());
    std::exit(1);
}

bool is_identifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::ranges::all_of(name, [](unsigned char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

Options read_options(int argc, char** argv) {
    Options options;
    for (int index = 1; index < argc; ++index) {
        const std::string flag = argv[index];
        if (index + 1 >= argc)
            stop("missing value after " + flag);
        const std::string value = argv[++index];
        if (flag == "--dist")
            options.dist = value;
        else if (flag == "--symbol")
            options.symbol = value;
        else if (flag == "--quality")
            options.quality = std::atoi(value.c_str());
        else if (flag == "--output")
            options.output = value;
        else if (flag == "--blob")
            options.blob = value;
        else
            stop("unknown option " + flag);
    }
    if (options.dist.empty() || options.output.empty() || options.blob.empty())
        stop("usage: frame_embed --dist <folder> --symbol <name> --quality <0-11> --output <file.cpp> --blob "
             "<file>");
    if (!is_identifier(options.symbol))
        stop("the symbol \"" + options.symbol + "\" is not a C++ identifier");
    if (options.quality < 0 || options.quality > 11)
        stop("the quality must be 0 to 11");
    return options;
}

std::vector<unsigned char> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        stop("cannot read " + path.string());
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<InputFile> list_files(const fs::path& dist) {
    std::error_code error;
    if (!fs::is_directory(dist, error))
        stop("the front-end folder " + dist.string() + " does not exist; build the front end first");
    std::vector<InputFile> files;
    for (auto it = fs::recursive_directory_iterator(dist, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        InputFile file;
        file.path = it->path();
        file.key = "/" + fs::relative(it->path(), dist).generic_string();
        files.push_back(std::move(file));
    }
    if (error)
        stop("cannot list " + dist.string() + ": " + error.message());
    std::ranges::sort(files, {}, &InputFile::key);
    return files;
}

void compress_all(std::vector<InputFile>& files, int quality) {
    std::atomic<std::size_t> next = 0;
    const auto work = [&] {
        for (std::size_t index = next++; index < files.size(); index = next++) {
            const std::vector<unsigned char> bytes = read_file(files[index].path);
            files[index].original_size = bytes.size();
            files[index].compressed = frame::brotli_compress(bytes, quality);
        }
    };
    const std::size_t worker_count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 16);
    std::vector<std::jthread> workers;
    for (std::size_t count = 1; count < std::min(worker_count, files.size()); ++count)
        workers.emplace_back(work);
    work();
}

// A C++ string literal for any bytes: printable ASCII as is, everything else as three-digit octal escapes.
std::string cpp_string_literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out.push_back(static_cast<char>(c));
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\%03o", c);
            out += escape;
        }
    }
    return out + "\"";
}

// A string for the assembler's .incbin, which itself sits inside a C++ string literal.
std::string incbin_path(const fs::path& path) {
    std::string assembler = "\"";
    for (char c : fs::absolute(path).string()) {
        if (c == '\n' || c == '\r')
            stop("the blob path must not contain a line break");
        if (c == '"' || c == '\\')
            assembler.push_back('\\');
        assembler.push_back(c);
    }
    assembler += "\"";
    return cpp_string_literal(assembler);
}

std::uint64_t fnv1a(const std::vector<unsigned char>& bytes, std::uint64_t hash) {
    for (unsigned char c : bytes)
        hash = (hash ^ c) * 0x100000001b3ULL;
    return hash;
}

void write_file(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        stop("cannot write " + path.string());
}

} // namespace

int main(int argc, char** argv) {
    const Options options = read_options(argc, argv);
    std::vector<InputFile> files = list_files(options.dist);
    compress_all(files, options.quality);

    std::string blob;
    std::vector<std::size_t> offsets;
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const InputFile& file : files) {
        offsets.push_back(blob.size());
        blob.append(file.compressed.begin(), file.compressed.end());
        hash = fnv1a(file.compressed, hash);
    }
    write_file(options.blob, blob);

    const std::string blob_symbol = "frame_embedded_blob_" + options.symbol;
    std::ostringstream source;
    char hash_text[17];
    std::snprintf(hash_text, sizeof hash_text, "%016llx", static_cast<unsigned long long>(hash));
    source << "// Generated by frame_embed from " << options.dist.generic_string() << "; do not edit.\n"
           << "// " << files.size() << " files, " << blob.size() << " bytes stored, content " << hash_text
           << "\n"
           << "#include <frame/embedded_files.hpp>\n\n";
    if (!files.empty()) {
        source << "__asm__(\".pushsection .rodata\\n\"\n"
               << "        \".balign 16\\n\"\n"
               << "        \".globl " << blob_symbol << "\\n\"\n"
               << "        \".hidden " << blob_symbol << "\\n\"\n"
               << "        \"" << blob_symbol << ":\\n\"\n"
               << "        \".incbin \" " << incbin_path(options.blob) << " \"\\n\"\n"
               << "        \".popsection\\n\");\n\n"
               << "extern \"C\" const unsigned char " << blob_symbol << "[];\n\n"
               << "namespace {\n"
               << "const frame::EmbeddedFile embedded_files[] = {\n";
        for (std::size_t index = 0; index < files.size(); ++index) {
            source << "    {" << cpp_string_literal(files[index].key) << ", {" << blob_symbol << " + "
                   << offsets[index] << ", " << files[index].compressed.size() << "}, "
                   << files[index].original_size << "},\n";
        }
        source << "};\n"
               << "} // namespace\n\n"
               << "std::span<const frame::EmbeddedFile> " << options.symbol
               << "() { return embedded_files; }\n";
    } else {
        source << "std::span<const frame::EmbeddedFile> " << options.symbol << "() { return {}; }\n";
    }
    write_file(options.output, source.str());
    return 0;
}
