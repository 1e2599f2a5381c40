#pragma once
// One thing at a time per tool: a download, a removal or a shortcut of a tool holds a claim on it while it
// runs.
//
// The temporary and part files of a download have fixed names per tool, so a second download of the same
// tool, a removal of its folder or a copy of its program would work on the files of the running one. Such a
// call is not made to wait: it is answered at once with a text that says the tool is busy
// (DOWNLOAD_ALREADY_RUNNING_TEXT for a second download, TOOL_BUSY_TEXT otherwise), and it touches no file.
// Downloads of different tools do not meet.
#include "tool_catalogue.hpp"

#include <atomic>
#include <optional>

namespace larkspur::tools {

enum class ToolActivity { download = 1, action = 2 };

class ToolClaim {
  public:
    // A claim, or the activity that holds the tool now.
    static std::optional<ToolClaim> try_claim(const ToolEntry& entry, ToolActivity activity,
                                              ToolActivity* holder = nullptr);

    ToolClaim(ToolClaim&& other) noexcept;
    ToolClaim& operator=(ToolClaim&&) = delete;
    ~ToolClaim();

  private:
    explicit ToolClaim(std::atomic<int>* slot) : m_slot(slot) {}
    std::atomic<int>* m_slot = nullptr;
};

} // namespace larkspur::tools
