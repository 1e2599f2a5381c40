#include "tool_claim.hpp"

#include <array>
#include <utility>

namespace larkspur::tools {
namespace {

// One slot per catalogue row: 0 free, else the ToolActivity that holds the tool. A compare-and-swap takes it.
std::array<std::atomic<int>, TOOL_CATALOGUE.size()> claimed_tools{};

} // namespace

std::optional<ToolClaim> ToolClaim::try_claim(const ToolEntry& entry, ToolActivity activity,
                                              ToolActivity* holder) {
    std::atomic<int>& slot = claimed_tools[catalogue_index(entry)];
    int expected = 0;
    if (slot.compare_exchange_strong(expected, static_cast<int>(activity))) {
        return ToolClaim(&slot);
    }
    if (holder != nullptr) {
        *holder = static_cast<ToolActivity>(expected);
    }
    return std::nullopt;
}

ToolClaim::ToolClaim(ToolClaim&& other) noexcept : m_slot(std::exchange(other.m_slot, nullptr)) {}

ToolClaim::~ToolClaim() {
    if (m_slot != nullptr) {
        m_slot->store(0);
    }
}

} // namespace larkspur::tools
