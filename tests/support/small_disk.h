#pragma once
// A full disk on demand: a small tmpfs mounted over a folder in a mount namespace of this process's own
// (so nothing outside the test sees it), and a file that fills it. Needs root; Mount() says why not.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

class SmallDisk {
 public:
  /// Mounts a tmpfs of `bytes` at `folder` (created). "" on success, else the reason it cannot.
  std::string Mount(const std::filesystem::path& folder, std::size_t bytes) {
    if (::geteuid() != 0) return "needs root for a tmpfs";
    if (::unshare(CLONE_NEWNS) != 0) return std::string("unshare: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("mount --make-rprivate: ") + std::strerror(errno);
    std::filesystem::create_directories(folder);
    const std::string options = "size=" + std::to_string(bytes);
    if (::mount("none", folder.c_str(), "tmpfs", 0, options.c_str()) != 0)
      return std::string("mount tmpfs: ") + std::strerror(errno);
    folder_ = folder;
    return "";
  }
  /// Writes a file until the disk is full.
  void Fill() {
    const std::string filler = (folder_ / "filler").string();
    int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    std::vector<char> block(4096, 'x');
    while (fd >= 0 && ::write(fd, block.data(), block.size()) > 0) {
    }
    if (fd >= 0) ::close(fd);
  }
  /// Frees the disk again.
  void Free() { std::filesystem::remove(folder_ / "filler"); }
  ~SmallDisk() {
    if (!folder_.empty()) ::umount2(folder_.c_str(), MNT_DETACH);
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace test
