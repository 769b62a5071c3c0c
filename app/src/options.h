#pragma once
// The scrapdrive command line.

#include <cstdint>
#include <optional>
#include <string>

namespace app {

struct Options {
  std::string scene;  // empty: the start-up scene (build index 0)
  std::string content;
  std::string save;
  bool headless = false;
  bool mute = false;
  double frameDt = 1.0 / 60.0;
  /// Headless: each frame takes at least its frame time of wall time, so the run keeps pace with real
  /// time (the frame time stays fixed, so the run still repeats).
  bool realTime = false;
  long long frames = -1;
  double seconds = -1;
  std::optional<std::uint64_t> seed;
  std::string input;
  bool autopilot = false;
  bool autopilotTilt = true;  // off: the autopilot works the pedals only
  std::string report;
  bool summary = false;
  std::string screenshot;
  int width = 1280, height = 720;
  std::string lang;
  std::string host = "none";
  bool debugDraw = false;
  bool listScenes = false;
  std::string record;  // write the run's recording here
  std::string replay;  // play this recording instead of live input
  /// Show the best finished drive of a level as a ghost car; unset: as the settings say.
  std::optional<bool> ghosts;
  /// The settings file; empty: the player's own in a window, none (the defaults, never saved) headless.
  std::string settings;
  std::string sceneStats;  // write one line of counts and resident memory per scene load here
};

struct ParseResult {
  Options options;
  /// Set when the program should exit now (after --help or --version, or on a bad argument).
  std::optional<int> exitCode;
  std::string message;  // what to print (help text to stdout, or one error line to stderr)
};

ParseResult ParseOptions(int argc, const char* const* argv);

/// Headless runs stop after --frames or --seconds; without either, after this much frame time.
inline constexpr double kDefaultHeadlessSeconds = 60.0;

}  // namespace app
