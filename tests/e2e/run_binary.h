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

/// Runs the game with these arguments. Unless the arguments name a save file, each run gets a fresh one
/// of its own, so tests never touch the player's progress or each other's.
inline RunResult RunScrapdrive(const std::vector<std::string>& args) {
  static int runs = 0;
  std::string tag = std::to_string(++runs);
  std::string outPath = TempPath("stdout" + tag + ".txt"), errPath = TempPath("stderr" + tag + ".txt");
  std::vector<std::string> all = {SCRAPDRIVE_BINARY_DIR "/app/scrapdrive"};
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
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  RunResult r;
  if (posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), ::environ) == 0) {
    int st = 0;
    waitpid(pid, &st, 0);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }
  posix_spawn_file_actions_destroy(&fa);
  r.out = Slurp(outPath);
  r.err = Slurp(errPath);
  return r;
}

inline int CountLines(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '\n';
  return n + (!s.empty() && s.back() != '\n');
}

}  // namespace test
