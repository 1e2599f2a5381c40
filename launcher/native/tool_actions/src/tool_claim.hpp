#pragma once
// One thing at a time per tool: a download, a removal or a shortcut of a tool holds a claim on it while it
// runs.
//
// The temporary and part files of a download have fixed names per tool, so a second download of the same
// tool, a removal of its folder or a copy of its program would work on the files of the running one. Such a
// call is not made to wait: it is answered at once with a text that says the tool is busy
// (DOWNLOAD_ALREADY_RUNNING_TEXT for a second download, TOOL_BUSY_TEXT otherwise), and it touches no file.
// Downloads of different tools do not meet.
//
// The claim holds across processes too: two launchers started from one launcher folder share its tool
// folders. Inside the process an atomic slot per tool decides; between processes a lock on the file
// TOOL_CLAIM_FILE_NAME in the tool folder, taken for the whole claim and removed when the claim ends.
#include "tool_catalogue.hpp"

#include <frame/unique_fd.hpp>

#include <atomic>
#include <filesystem>
#include <optional>

namespace larkspur::tools {

enum class ToolActivity { download = 1, action = 2 };

inline constexpr std::string_view TOOL_CLAIM_FILE_NAME = ".tool.lock";

class ToolClaim {
  public:
    // A claim, or the activity that holds the tool now (in this process or another one). A tool folder that
    // does not exist or where the lock file cannot be made is one no launcher can write to, so the claim
    // then holds inside this process only.
    static std::optional<ToolClaim> try_claim(const ToolEntry& entry,
                                              const std::filesystem::path& tool_folder, ToolActivity activity,
                                              ToolActivity* holder = nullptr);

    ToolClaim(ToolClaim&& other) noexcept;
    ToolClaim& operator=(ToolClaim&&) = delete;
    ~ToolClaim();

  private:
    explicit ToolClaim(std::atomic<int>* slot) : m_slot(slot) {}
    std::atomic<int>* m_slot = nullptr;
    frame::UniqueFd m_lock_file;
    std::filesystem::path m_lock_path;
};

} // namespace larkspur::tools
