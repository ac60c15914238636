// Honest ways to make file operations fail, for root as well: a file
// attribute that refuses updates (immutable) or anything but appending
// (append-only), a file size limit past which every write fails, and a small
// disk that fills up.
#pragma once

#include "support/scratch_dir.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace pgpkw::test {

// Sets an attribute flag (FS_IMMUTABLE_FL, FS_APPEND_FL) on a file or folder
// and takes it off again when the guard ends, so that the fixture can clean
// up. Set() is false where the file system or the user's rights do not allow
// it.
class FileAttributeGuard {
public:
    FileAttributeGuard(const std::string& path, int flag) : m_path(path), m_flag(flag) { m_set = Change(true); }
    FileAttributeGuard(const FileAttributeGuard&) = delete;
    FileAttributeGuard& operator=(const FileAttributeGuard&) = delete;
    ~FileAttributeGuard()
    {
        if (m_set)
            Change(false);
    }
    bool Set() const { return m_set; }

private:
    bool Change(bool on) const
    {
        int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool changed = false;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags = on ? flags | m_flag : flags & ~m_flag;
            changed = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return changed;
    }

    std::string m_path;
    int m_flag;
    bool m_set = false;
};

// While the guard lives, every write at or past `limit` bytes into a file
// fails with EFBIG (SIGXFSZ ignored), in this process and the children it
// starts.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_oldHandler);
    }

private:
    rlimit m_saved{};
    void (*m_oldHandler)(int) = SIG_DFL;
};

// A tmpfs of `size` bytes on a fresh folder while the guard lives, so that
// writes into it fail with ENOSPC once it is full. Mounted() is false where
// mounting is not allowed (it needs root).
class SmallDisk {
public:
    explicit SmallDisk(std::size_t size)
    {
        std::string options = "size=" + std::to_string(size) + ",mode=0755";
        m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_path; }

    // Fills the disk with a file of its own so that `room` bytes stay free
    // (the disk counts in pages of 4096 bytes).
    bool LeaveRoom(std::size_t room) const
    {
        std::string filler = m_path + "/.filler";
        int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const char kZeros[4096] = {};
        off_t size = 0;
        for (;;) {
            ssize_t put = ::write(fd, kZeros, sizeof kZeros);
            if (put <= 0)
                break;
            size += put;
        }
        bool full = errno == ENOSPC && ::ftruncate(fd, size - static_cast<off_t>(room)) == 0;
        ::close(fd);
        return full;
    }

private:
    ScratchDir m_folder{"pgpkw-disk"};
    std::string m_path = m_folder.Path();
    bool m_mounted = false;
};

}  // namespace pgpkw::test
