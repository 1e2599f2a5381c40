#pragma once
// A real, tiny filesystem (tmpfs) mounted on a fresh folder, so a test meets a full disk as a user does. Mounting
// needs root (CI runs as root); elsewhere `mounted()` is false and the test skips itself.
#include "temporary_folder.hpp"
#include <string>
#include <sys/mount.h>

class SmallFilesystem {
  public:
    explicit SmallFilesystem(std::size_t bytes) {
        std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
        m_mounted = ::mount("tmpfs", m_folder.path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    ~SmallFilesystem() {
        if (m_mounted)
            ::umount2(m_folder.path().c_str(), MNT_DETACH);
    }
    SmallFilesystem(const SmallFilesystem&) = delete;
    SmallFilesystem& operator=(const SmallFilesystem&) = delete;

    bool mounted() const { return m_mounted; }
    const std::filesystem::path& path() const { return m_folder.path(); }

  private:
    TemporaryFolder m_folder;
    bool m_mounted = false;
};
