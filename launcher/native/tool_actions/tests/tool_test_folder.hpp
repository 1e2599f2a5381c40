#pragma once
// A launcher folder of its own for each test, removed afterwards, with small file helpers.
#include "test_files.hpp"

#include <larkspur/tool_actions/tool_commands.hpp>

#include <filesystem>
#include <string>

namespace larkspur::tools::testing {

using larkspur::testing::folder_entries;
using larkspur::testing::read_file;
using larkspur::testing::write_file;

class ToolTestFolder {
  public:
    const std::filesystem::path& root() const { return m_root.path(); }
    // Launcher folder and resource folder are both the root, as for an installed launcher.
    ToolFolders folders() const { return {root(), root()}; }
    std::filesystem::path tool_folder(const std::string& id) const { return root() / "tools" / id; }
    std::filesystem::path tool_path(const std::string& id) const {
        return tool_folder(id) / ("larkspur_" + id);
    }

  private:
    larkspur::testing::TestFolder m_root;
};

} // namespace larkspur::tools::testing
