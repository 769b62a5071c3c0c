/*
 * Reads timed input scripts and plays them back through handlers registered by action name. Parse
 * turns text into lines ordered by time, and RunDue moves a cursor over them as time passes.
 * Actions must be registered before Parse, which rejects unknown names; the registry is shared by
 * all scripts.
 */
#include "platform/core/script.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace platform {
namespace {
struct ActionEntry {
  int minWords, maxWords;
  InputScript::Handler handler;
};
// Built on first use, so registering from another file's static initializer works whatever the
// order.
std::map<std::string, ActionEntry>& Actions() {
  static std::map<std::string, ActionEntry> actions;
  return actions;
}
}  // namespace

void InputScript::RegisterAction(const std::string& action, int minWords, int maxWords, Handler handler) {
  // Registering a name again replaces its earlier entry.
  Actions()[action] = {minWords, maxWords, std::move(handler)};
}

void InputScript::ClearActions() { Actions().clear(); }

// For example, "1.5 press A # jump" becomes time 1.5, action "press" and one word, "A".
void InputScript::Parse(const std::string& text) {
  lines_.clear();
  next_ = 0;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  double last = 0;
  while (std::getline(in, line)) {
    ++number;
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string timeWord;
    if (!(words >> timeWord)) continue;  // blank or comment
    auto fail = [&](const std::string& why) {
      throw std::invalid_argument("line " + std::to_string(number) + ": " + why);
    };
    char* end = nullptr;
    double t = std::strtod(timeWord.c_str(), &end);
    // The end check rejects trailing text such as "1.5s", and isfinite rejects the "inf" and "nan"
    // that strtod accepts.
    if (end != timeWord.c_str() + timeWord.size() || !std::isfinite(t) || t < 0)
      fail("\"" + timeWord + "\" is not a time in seconds");
    // Equal times are allowed and keep their order in the file; RunDue relies on this ordering to
    // stop at the first line not yet due.
    if (t < last) fail("times must not go backwards");
    last = t;
    ScriptLine parsed;
    parsed.time = t;
    parsed.lineNumber = number;
    if (!(words >> parsed.action)) fail("an action must follow the time");
    auto it = Actions().find(parsed.action);
    if (it == Actions().end()) {
      std::string known;
      for (auto& [name, entry] : Actions()) known += (known.empty() ? "" : ", ") + name;
      fail("unknown action \"" + parsed.action + "\" (known: " + known + ")");
    }
    for (std::string w; words >> w;) parsed.words.push_back(w);
    int n = static_cast<int>(parsed.words.size());
    if (n < it->second.minWords || n > it->second.maxWords)
      fail("\"" + parsed.action + "\" takes " + std::to_string(it->second.minWords) +
           (it->second.maxWords != it->second.minWords ? " to " + std::to_string(it->second.maxWords) : "") +
           " word(s) after it");
    lines_.push_back(std::move(parsed));
  }
}

void InputScript::Load(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::invalid_argument("cannot read input script " + path);
  std::stringstream ss;
  ss << in.rdbuf();
  Parse(ss.str());
}

void InputScript::RunDue(double elapsed) {
  while (next_ < lines_.size() && lines_[next_].time <= elapsed + 1e-9) {
    // The cursor moves before the handler runs, so a line that throws is not repeated. With lines
    // at 1, 1 and 2, an elapsed time of 1.2 runs the first two.
    const ScriptLine& line = lines_[next_++];
    auto it = Actions().find(line.action);
    if (it == Actions().end()) continue;
    try {
      it->second.handler(line);
    } catch (const std::invalid_argument& e) {
      throw std::invalid_argument("line " + std::to_string(line.lineNumber) + ": " + e.what());
    }
  }
}

}  // namespace platform
