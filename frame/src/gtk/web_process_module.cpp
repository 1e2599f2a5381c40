#include "web_process_module.hpp"
#include <fstream>
#include <frame/atomic_write.hpp>
#include <frame/embedded_files.hpp>
#include <frame/trace.hpp>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

// The built module, embedded at build time: one file, "/allocator_tuning.so".
std::span<const frame::EmbeddedFile> frame_web_process_module();

namespace frame {
namespace {

bool holds_bytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::string content{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return content == bytes;
}

// The engine loads every module of the folder: only the frame's own stays (one left by an older version goes).
void remove_other_modules(const std::filesystem::path& folder, const std::filesystem::path& kept) {
    std::error_code error;
    std::filesystem::directory_iterator entry(folder, error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        if (entry->path().extension() == ".so" && entry->path() != kept) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

} // namespace

void load_web_process_module(WebKitWebContext* context, const std::filesystem::path& folder) {
    const auto module = EmbeddedFiles(frame_web_process_module()).read("/allocator_tuning.so");
    if (!module)
        return;
    const std::string_view bytes(reinterpret_cast<const char*>(module->data()), module->size());
    const std::filesystem::path path = folder / "allocator_tuning.so";
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    if (!holds_bytes(path, bytes)) {
        if (auto written = write_file_atomically(path, bytes, 0600); !written) {
            trace_phase("web process module not written: " + written.error());
            return;
        }
    }
    remove_other_modules(folder, path);
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

} // namespace frame
