#pragma once
// Scripted input for headless runs: lines "TIME ACTION WORDS...", TIME in seconds of frame time from
// the start, '#' starts a comment. Modules register the actions they serve.

#include <functional>
#include <string>
#include <vector>

namespace platform {

struct ScriptLine {
  double time = 0;
  std::string action;
  std::vector<std::string> words;
  int lineNumber = 0;
};

class InputScript {
 public:
  /// Runs one action; throws std::invalid_argument with a reason if the words do not fit.
  using Handler = std::function<void(const ScriptLine&)>;

  /// Registers an action; `minWords`..`maxWords` words must follow it.
  static void RegisterAction(const std::string& action, int minWords, int maxWords, Handler handler);
  static void ClearActions();

  /// Parses a script. Throws std::invalid_argument "line N: reason" for a line that does not parse
  /// (unknown action, wrong word count, bad time, times going backwards).
  void Parse(const std::string& text);
  void Load(const std::string& path);
  /// Runs every line whose time has come (time <= elapsed), in order.
  void RunDue(double elapsed);
  bool finished() const { return next_ >= lines_.size(); }
  const std::vector<ScriptLine>& lines() const { return lines_; }

 private:
  std::vector<ScriptLine> lines_;
  std::size_t next_ = 0;
};

}  // namespace platform
