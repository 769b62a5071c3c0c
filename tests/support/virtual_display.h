#pragma once
// A private X display for tests and benchmarks that open real windows: starts Xvfb on a display
// number of its own choosing (-displayfd, so parallel test processes never collide), points
// DISPLAY at it, and stops it again. Header-only; POSIX.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace scrapdrive::testing {

class VirtualDisplay {
 public:
  /// Starts `Xvfb` with one screen of `width`×`height`; `ok()` tells whether it came up (within 10 s).
  explicit VirtualDisplay(int width = 1920, int height = 1080) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's copy of the write end must survive exec: dup it onto a descriptor without CLOEXEC.
    constexpr int kChildFd = 9;
    posix_spawn_file_actions_adddup2(&actions, fds[1], kChildFd);
    // Its chatter stays out of the test's output, and it holds no pipe of ours open.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string fd = std::to_string(kChildFd);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                          screen.c_str(), "-nolisten",  "tcp",      nullptr};
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (pid_ != 0) {
      // Xvfb writes the display number and a newline once it accepts clients.
      std::string number;
      pollfd p{fds[0], POLLIN, 0};
      while (poll(&p, 1, 10000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n') break;
        number += c;
      }
      if (!number.empty()) {
        display_ = ":" + number;
        const char* old = std::getenv("DISPLAY");
        hadDisplay_ = old != nullptr;
        if (old) oldDisplay_ = old;
        setenv("DISPLAY", display_.c_str(), 1);
      }
    }
    close(fds[0]);
  }
  ~VirtualDisplay() {
    if (pid_ != 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (!display_.empty()) {
      if (hadDisplay_)
        setenv("DISPLAY", oldDisplay_.c_str(), 1);
      else
        unsetenv("DISPLAY");
    }
  }
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool ok() const { return !display_.empty(); }
  /// The display's name, e.g. ":7".
  const std::string& name() const { return display_; }

 private:
  pid_t pid_ = 0;
  std::string display_, oldDisplay_;
  bool hadDisplay_ = false;
};

}  // namespace scrapdrive::testing
