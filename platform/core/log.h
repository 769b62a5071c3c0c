#pragma once
// The diagnostic log. Lines go to every registered sink (stderr, the run report, tests).

#include <functional>
#include <string>
#include <string_view>

namespace platform {

enum class LogLevel { Info, Warning, Error };

class Log {
 public:
  using Sink = std::function<void(LogLevel, std::string_view line)>;

  static void Info(std::string_view line);
  static void Warning(std::string_view line);
  static void Error(std::string_view line);
  static void Write(LogLevel level, std::string_view line);

  /// Adds a sink; returns an id for RemoveSink. Sinks are called in the order added.
  static int AddSink(Sink sink);
  static void RemoveSink(int id);
};

const char* LogLevelName(LogLevel level);

}  // namespace platform
