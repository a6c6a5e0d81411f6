// SmallFileSystem: a real full disk for a test, a small tmpfs mounted on a test's directory.
//
// The tests run as root (so does CI); a mount that fails fails the test, it is never
// skipped. LeaveFree fills the file system with a file "filler" until the kernel says ENOSPC
// and then gives back the bytes asked for (whole pages), so that the code under test meets
// the full disk exactly where the test wants it. The mount goes (lazily) with the object.
//
//   SmallFileSystem disk(dir.Path(), 1 << 20);
//   ASSERT_TRUE(disk.Mounted()) << disk.Error();
//   disk.LeaveFree(0);
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace kaskom::test {

class SmallFileSystem {
  public:
    SmallFileSystem(const std::filesystem::path& dir, std::size_t bytes) : dir_(dir) {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0) {
            mounted_ = true;
        } else {
            error_ = std::string("cannot mount a tmpfs on ") + dir.string() + ": " +
                     std::strerror(errno) + " (the test runs as root)";
        }
    }
    ~SmallFileSystem() {
        if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

    /// Fills the file system, then frees `bytes` (rounded up to whole pages) again.
    void LeaveFree(std::size_t bytes) const {
        const std::string filler = (dir_ / "filler").string();
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd < 0) return;
        const std::string chunk(4096, 'f');
        while (::write(fd, chunk.data(), chunk.size()) > 0) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        const auto page = static_cast<off_t>(::sysconf(_SC_PAGESIZE));
        const off_t give = (static_cast<off_t>(bytes) + page - 1) / page * page;
        // The filler holds whole pages (its last one counted whole), so cutting it to a page
        // boundary frees exactly `give` bytes.
        const off_t held = (size + page - 1) / page * page;
        ::ftruncate(fd, held > give ? held - give : 0);
        ::close(fd);
    }

    /// Bytes free now.
    std::size_t Free() const {
        struct statvfs st {};
        if (::statvfs(dir_.c_str(), &st) != 0) return 0;
        return static_cast<std::size_t>(st.f_bavail) * st.f_frsize;
    }

  private:
    std::filesystem::path dir_;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace kaskom::test
