#include <cstdint>
#include <frame/large_buffer.hpp>
#include <sys/mman.h>

namespace frame {
namespace {

// The huge page size of the common platforms; a multiple of every ordinary page size.
constexpr std::uintptr_t huge_page = std::uintptr_t{2} << 20;

} // namespace

void reserve_large(std::string& bytes, std::size_t capacity) {
    bytes.reserve(capacity);
    if (bytes.capacity() < 2 * huge_page)
        return;
    // Only whole huge pages inside the room, before anything is written there: the part past the text's end
    // is still untouched.
    const auto start = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.size());
    const auto end = reinterpret_cast<std::uintptr_t>(bytes.data() + bytes.capacity());
    const std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
    const std::uintptr_t last = end & ~(huge_page - 1);
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE); // a refusal leaves small pages
}

} // namespace frame
