/*
 * Hands each log line to the registered sinks in the order they were added; the id from AddSink is
 * what RemoveSink needs.
 */
#include "platform/core/log.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace platform {
namespace {
struct SinkEntry {
  int id;
  Log::Sink sink;
};
std::vector<SinkEntry>& Sinks() {
  static std::vector<SinkEntry> sinks;
  return sinks;
}
int g_nextSinkId = 1;
}  // namespace

const char* LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  // Reached only for a value outside the enumerators.
  return "info";
}

void Log::Info(std::string_view line) { Write(LogLevel::Info, line); }
void Log::Warning(std::string_view line) { Write(LogLevel::Warning, line); }
void Log::Error(std::string_view line) { Write(LogLevel::Error, line); }

void Log::Write(LogLevel level, std::string_view line) {
  // A sink may add or remove sinks; iterate over a snapshot.
  auto snapshot = Sinks();
  // A sink removed during this write still gets the line; one added during it gets only later
  // lines.
  for (auto& entry : snapshot) entry.sink(level, line);
}

int Log::AddSink(Sink sink) {
  int id = g_nextSinkId++;
  Sinks().push_back({id, std::move(sink)});
  return id;
}

// An unknown id removes nothing, and the other sinks keep their order.
void Log::RemoveSink(int id) {
  auto& sinks = Sinks();
  sinks.erase(std::remove_if(sinks.begin(), sinks.end(), [id](const SinkEntry& e) { return e.id == id; }),
              sinks.end());
}

}  // namespace platform
