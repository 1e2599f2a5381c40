#pragma once
// A launcher folder of its own for each test, removed afterwards, with small file helpers.
#include <larkspur/tool_actions/tool_commands.hpp>

#include <filesystem>
#include <string>
#include <vector>

namespace larkspur::tools::testing {

class ToolTestFolder {
  public:
    ToolTestFolder();
    ~ToolTestFolder();
    ToolTestFolder(const ToolTestFolder&) = delete;
    ToolTestFolder& operator=(const ToolTestFolder&) = delete;

    const std::filesystem::path& root() const { return m_root; }
    // Launcher folder and resource folder are both the root, as for an installed launcher.
    ToolFolders folders() const { return {m_root, m_root}; }
    std::filesystem::path tool_folder(const std::string& id) const { return m_root / "tools" / id; }
    std::filesystem::path tool_path(const std::string& id) const {
        return tool_folder(id) / ("larkspur_" + id);
    }

  private:
    std::filesystem::path m_root;
};

void write_file(const std::filesystem::path& path, const std::string& content, bool executable = false);
std::string read_file(const std::filesystem::path& path);
// Names of the entries of a folder, sorted; empty when it does not exist.
std::vector<std::string> folder_entries(const std::filesystem::path& folder);

} // namespace larkspur::tools::testing
