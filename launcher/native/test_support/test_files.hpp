#pragma once
// A folder of its own for each test, removed afterwards, with small file helpers.
#include <filesystem>
#include <string>
#include <vector>

namespace larkspur::testing {

class TestFolder {
  public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

void write_file(const std::filesystem::path& path, const std::string& content, bool executable = false);
std::string read_file(const std::filesystem::path& path);
// Names of the entries of a folder, sorted; empty when it does not exist.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

} // namespace larkspur::testing
