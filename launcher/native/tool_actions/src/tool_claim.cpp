#include "tool_claim.hpp"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <frame/regular_file.hpp>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace larkspur::tools {
namespace {

// One slot per catalogue row: 0 free, else the ToolActivity that holds the tool. A compare-and-swap takes it.
std::array<std::atomic<int>, TOOL_CATALOGUE.size()> claimed_tools{};

// Between processes the activity is told by the length of the write lock on the lock file: a download locks
// bytes 0-1, a removal or shortcut byte 0 alone. Any two claims meet at byte 0, and a refused process reads
// the holder's length from the lock that stands in its way, in one step.
off_t lock_length(ToolActivity activity) {
    return activity == ToolActivity::download ? 2 : 1;
}

struct flock write_lock(off_t length) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = length;
    return lock;
}

bool names_same_file(int descriptor, const std::filesystem::path& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

enum class FileClaim { taken, held, unavailable };

// Locks the lock file at path for activity. A claim that ends removes the file while it still holds the lock,
// so a lock taken on a file that is no longer the one at path is let go and taken afresh.
FileClaim claim_lock_file(const std::filesystem::path& path, ToolActivity activity,
                          frame::UniqueFd& lock_file, ToolActivity& holder) {
    for (int tries = 0; tries < 8; ++tries) {
        // never through a link: the lock file is the launcher's own
        auto lock_file_opened = frame::open_regular_file_itself(path, O_RDWR | O_CREAT, 0644);
        if (!lock_file_opened) {
            return FileClaim::unavailable;
        }
        frame::UniqueFd opened = std::move(lock_file_opened->fd);
        struct flock lock = write_lock(lock_length(activity));
        if (::fcntl(opened.get(), F_OFD_SETLK, &lock) == 0) {
            if (names_same_file(opened.get(), path)) {
                lock_file = std::move(opened);
                return FileClaim::taken;
            }
            continue;
        }
        if (errno != EAGAIN && errno != EACCES) {
            return FileClaim::unavailable; // a file system without locks
        }
        struct flock standing = write_lock(1);
        if (::fcntl(opened.get(), F_OFD_GETLK, &standing) == 0 && standing.l_type != F_UNLCK) {
            holder = standing.l_len == lock_length(ToolActivity::download) ? ToolActivity::download
                                                                           : ToolActivity::action;
            return FileClaim::held;
        }
        // the holder let go in the meantime: try again
    }
    return FileClaim::unavailable;
}

} // namespace

std::optional<ToolClaim> ToolClaim::try_claim(const ToolEntry& entry,
                                              const std::filesystem::path& tool_folder, ToolActivity activity,
                                              ToolActivity* holder) {
    std::atomic<int>& slot = claimed_tools[catalogue_index(entry)];
    int expected = 0;
    if (!slot.compare_exchange_strong(expected, static_cast<int>(activity))) {
        if (holder != nullptr) {
            *holder = static_cast<ToolActivity>(expected);
        }
        return std::nullopt;
    }
    ToolClaim claim(&slot);
    ToolActivity file_holder = ToolActivity::action;
    const std::filesystem::path lock_path = tool_folder / TOOL_CLAIM_FILE_NAME;
    switch (claim_lock_file(lock_path, activity, claim.m_lock_file, file_holder)) {
    case FileClaim::taken:
        claim.m_lock_path = lock_path;
        break;
    case FileClaim::held:
        if (holder != nullptr) {
            *holder = file_holder;
        }
        return std::nullopt; // the slot is given back as claim ends
    case FileClaim::unavailable:
        break;
    }
    return claim;
}

ToolClaim::ToolClaim(ToolClaim&& other) noexcept
    : m_slot(std::exchange(other.m_slot, nullptr)), m_lock_file(std::move(other.m_lock_file)),
      m_lock_path(std::move(other.m_lock_path)) {}

ToolClaim::~ToolClaim() {
    if (m_lock_file) {
        ::unlink(m_lock_path.c_str()); // before the lock goes, so nobody locks a file that is about to vanish
        m_lock_file.reset();
    }
    if (m_slot != nullptr) {
        m_slot->store(0);
    }
}

} // namespace larkspur::tools
