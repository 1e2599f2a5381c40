/*
 * Helpers for tests that touch files. TestFolder makes a unique temporary folder and deletes it,
 * with everything in it, when destroyed. The free functions write, read and list files.
 */
#include "test_files.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <stdlib.h>

namespace larkspur::testing {

TestFolder::TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "larkspur-test-XXXXXX").native();
    // mkdtemp replaces the XXXXXX in place, so it is given the string's own writable buffer, and
    // the changed string becomes the path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a test folder");
    }
    m_path = pattern;
}

TestFolder::~TestFolder() {
    // Errors are ignored so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

void write_file(const std::filesystem::path& path, const std::string& content, bool executable) {
    // Parent folders are made first; the file is truncated and written in binary, so the content
    // is stored byte for byte.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    if (executable) {
        std::filesystem::permissions(path, std::filesystem::perms(0755));
    }
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream input(path, std::ios::binary);
    std::ostringstream content;
    content << input.rdbuf();
    return content.str();
}

std::vector<std::string> folder_entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overloads make a missing or unreadable folder end the loop rather than throw.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        names.push_back(entry->path().filename().string());
    }
    // Sorted because directory iteration order is unspecified.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace larkspur::testing
