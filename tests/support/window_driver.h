#pragma once
// Plays the real game in a window the way a player does: starts the scrapdrive binary on the X
// display DISPLAY names (a VirtualDisplay), waits for its window, and sends it real X input through
// XTest (xdotool): pointer moves, clicks and keys at window coordinates. The run ends like a player's
// (SIGTERM, which saves and writes the report) or by its own --seconds. Header-only; needs gtest and
// the test's SCRAPDRIVE_BINARY_DIR (see tests/e2e/run_binary.h).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "../e2e/run_binary.h"

extern char** environ;

namespace scrapdrive::testing {

/// Runs xdotool with these arguments to its end; all it printed.
inline std::string XdotoolOutput(std::vector<std::string> args) {
  const std::string out = test::TempPath("xdotool.txt");
  args.insert(args.begin(), "xdotool");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = -1;
  if (posix_spawnp(&pid, "xdotool", &fa, nullptr, argv.data(), environ) == 0) waitpid(pid, &status, 0);
  posix_spawn_file_actions_destroy(&fa);
  return test::Slurp(out);
}

/// Runs xdotool with these arguments to its end; its first line of output.
inline std::string Xdotool(std::vector<std::string> args) {
  const std::string text = XdotoolOutput(std::move(args));
  return text.substr(0, text.find('\n'));
}

/// Whether xdotool can be run here.
inline bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

/// A report's button by its path; null when the report has none there.
inline nlohmann::json FindButton(const nlohmann::json& report, const std::string& path) {
  for (const auto& b : report["buttons"])
    if (b["path"] == path) return b;
  return nullptr;
}

/// The centre of a report rect [x, y, w, h], in window pixels.
struct Point {
  int x = 0, y = 0;
};
inline Point Centre(const nlohmann::json& rect) {
  return {static_cast<int>(rect[0].get<double>() + rect[2].get<double>() / 2),
          static_cast<int>(rect[1].get<double>() + rect[3].get<double>() / 2)};
}

class WindowDriver {
 public:
  /// Starts the game in a window with these arguments (plus `env`, NAME=VALUE entries). The window's
  /// GL driver leaves allocations behind that no suppression can name once it is unloaded, so the
  /// windowed child runs without the leak check.
  explicit WindowDriver(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> all = env;
    const char* asan = std::getenv("ASAN_OPTIONS");
    all.push_back(std::string("ASAN_OPTIONS=") + (asan && *asan ? std::string(asan) + ":" : "") +
                  "detect_leaks=0");
    game_ = test::StartScrapdrive(args, all);
  }
  ~WindowDriver() {
    if (game_.pid > 0) {
      kill(game_.pid, SIGKILL);
      game_.Wait();
    }
  }
  WindowDriver(const WindowDriver&) = delete;
  WindowDriver& operator=(const WindowDriver&) = delete;

  /// Waits for the game's window and gives it the keyboard focus; false when none came. `settle` is
  /// the time given to the game after that to load its first scene.
  bool WaitForWindow(std::chrono::milliseconds settle = std::chrono::milliseconds(3000)) {
    for (int attempt = 0; attempt < 60 && FindWindow().empty(); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::this_thread::sleep_for(settle);
    // SDL may make the window again once it has chosen the renderer: the last one is the game's.
    window_ = FindWindow();
    if (window_.empty()) return false;
    Xdotool({"windowfocus", "--sync", window_});
    return true;
  }
  const std::string& window() const { return window_; }
  /// The game's visible window as xdotool names it (the last made), or empty.
  static std::string FindWindow() {
    std::string all = XdotoolOutput({"search", "--onlyvisible", "--name", "^Scrapdrive$"});
    while (!all.empty() && all.back() == '\n') all.pop_back();
    return all.substr(all.rfind('\n') == std::string::npos ? 0 : all.rfind('\n') + 1);
  }

  /// Moves the pointer to a window point and clicks the left button once (press and release), then
  /// leaves the game `after` to act on it.
  void Click(Point p, std::chrono::milliseconds after = std::chrono::milliseconds(600)) {
    Move(p);
    Xdotool({"click", "1"});
    std::this_thread::sleep_for(after);
  }
  /// Clicks the centre of a report rect.
  void ClickRect(const nlohmann::json& rect,
                 std::chrono::milliseconds after = std::chrono::milliseconds(600)) {
    Click(Centre(rect), after);
  }
  void Move(Point p) {
    Xdotool({"mousemove", "--window", window_, std::to_string(p.x), std::to_string(p.y)});
  }
  void MouseDown() { Xdotool({"mousedown", "1"}); }
  void MouseUp() { Xdotool({"mouseup", "1"}); }
  /// A key tapped, pressed or released, by its X keysym name ("Right", "F11", "alt+Return").
  /// The keys go to the window with the keyboard focus, as a keyboard's do: the game's window is given
  /// it first.
  void Key(const std::string& keysym, std::chrono::milliseconds after = std::chrono::milliseconds(400)) {
    Xdotool({"windowfocus", "--sync", window_});
    Xdotool({"key", keysym});
    std::this_thread::sleep_for(after);
  }
  void KeyDown(const std::string& keysym) {
    Xdotool({"windowfocus", "--sync", window_});
    Xdotool({"keydown", keysym});
  }
  void KeyUp(const std::string& keysym) { Xdotool({"keyup", keysym}); }
  /// The window's size on the screen as the X server has it (xdotool getwindowgeometry).
  Point WindowSize() {
    // xdotool prints WIDTH= and HEIGHT= lines among others.
    const std::string text = XdotoolOutput({"getwindowgeometry", "--shell", window_});
    auto field = [&](const std::string& name) {
      auto at = text.find("\n" + name + "=");
      return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + name.size() + 2);
    };
    return {field("WIDTH"), field("HEIGHT")};
  }

  /// Ends the run as a player's window close would (SIGTERM: the game saves and writes its report)
  /// and collects it.
  test::RunResult Stop() {
    if (game_.pid > 0) kill(game_.pid, SIGTERM);
    return game_.Wait();
  }
  /// Waits for the run to end by itself (--seconds, or the end of a replay).
  test::RunResult Wait() { return game_.Wait(); }

 private:
  test::Running game_;
  std::string window_;
};

}  // namespace scrapdrive::testing
