#pragma once
// Runs the scrapdrive executable as a child process and captures what it says.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace test {

struct RunResult {
  int status = -1;
  std::string out, err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string TempPath(const std::string& name) {
  return ::testing::TempDir() + "/" + std::to_string(::getpid()) + "_" + name;
}

/// A started run of the game; Wait() collects it.
struct Running {
  pid_t pid = 0;
  std::string outPath, errPath;

  /// Waits for the run to end; status is the exit status, or 128 + the signal that ended it.
  RunResult Wait() {
    RunResult r;
    int st = 0;
    if (pid > 0 && waitpid(pid, &st, 0) == pid)
      r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    pid = 0;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    return r;
  }
};

/// Starts the game with these arguments, in the environment of the test plus `env` (NAME=VALUE
/// entries). `prefix` runs before the game's own path (a wrapper such as unshare). Unless the
/// arguments name a save file, each run gets a fresh one of its own, so tests never touch the player's
/// progress or each other's.
inline Running StartScrapdrive(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                               const std::vector<std::string>& prefix = {}) {
  static int runs = 0;
  std::string tag = std::to_string(++runs);
  Running running;
  running.outPath = TempPath("stdout" + tag + ".txt");
  running.errPath = TempPath("stderr" + tag + ".txt");
  std::vector<std::string> all = prefix;
  all.push_back(SCRAPDRIVE_BINARY_DIR "/app/scrapdrive");
  all.insert(all.end(), args.begin(), args.end());
  bool hasSave = false;
  for (auto& a : args) hasSave = hasSave || a == "--save";
  if (!hasSave) {
    std::string save = TempPath("save" + tag + ".db");
    std::remove(save.c_str());
    all.insert(all.end(), {"--save", save});
  }
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings;
  for (char** e = ::environ; *e; ++e) {
    std::string entry = *e;
    bool replaced = false;  // an entry of `env` replaces the test's own
    for (auto& x : env)
      replaced = replaced || entry.substr(0, entry.find('=') + 1) == x.substr(0, x.find('=') + 1);
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, running.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, running.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (posix_spawnp(&running.pid, argv[0], &fa, nullptr, argv.data(), envp.data()) != 0) running.pid = 0;
  posix_spawn_file_actions_destroy(&fa);
  return running;
}

/// Runs the game with these arguments to its end (see StartScrapdrive).
inline RunResult RunScrapdrive(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                               const std::vector<std::string>& prefix = {}) {
  return StartScrapdrive(args, env, prefix).Wait();
}

inline int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n + (!s.empty() && s.back() != '\n');
}

}  // namespace test
