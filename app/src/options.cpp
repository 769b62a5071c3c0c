/*
 * Turns the command line into an Options value, or into an exit code and a message when the
 * program should stop at once. ParseOptions binds the plain options straight to the fields of
 * Options, while numbers, on/off choices and the window size are first taken as text. After the
 * library has parsed everything, those texts are checked and converted one by one, and the first
 * bad one ends the call with exit code 2.
 */
#include "app/src/options.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace app {
namespace {

/// A numeric option taken as text, so that a bad value gets one plain line naming what was expected
/// (the library's own message prints its range check, ending in a 300-digit number).
struct NumberText {
  // The library keeps a reference to text and fills it during parsing, so an instance must stay in
  // place from add_option until the parse is done. The added pointer belongs to the CLI::App.
  explicit NumberText(const char* name) : option(name) {}
  const char* option;
  std::string text;
  CLI::Option* added = nullptr;
  bool given() const { return added && added->count() > 0; }
  std::string Refuse(const char* expected) const {
    return std::string("scrapdrive: ") + option + " \"" + text + "\": expected " + expected;
  }
};

// from_chars stops at the first character that does not fit, so the test against end is what
// refuses "12x". Empty text, a leading space or plus sign, and a value too large for T fail as
// well, and an unsigned T refuses "-1".
template <class T>
bool ReadWhole(const std::string& s, T& out) {
  const char* end = s.data() + s.size();
  auto [at, ec] = std::from_chars(s.data(), end, out);
  return ec == std::errc() && at == end;
}

bool ReadReal(const std::string& s, double& out) {
  const char* end = s.data() + s.size();
  auto [at, ec] = std::from_chars(s.data(), end, out);
  // from_chars accepts "inf" and "nan" as numbers, hence the finiteness test.
  return ec == std::errc() && at == end && std::isfinite(out);
}

}  // namespace

ParseResult ParseOptions(int argc, const char* const* argv) {
  ParseResult r;
  Options& o = r.options;
  CLI::App cli{"Scrapdrive: a side-view physics driving game.", "scrapdrive"};
  cli.set_version_flag("--version", "scrapdrive " SCRAPDRIVE_VERSION);
  cli.add_option("--scene", o.scene, "Start in this scene (a name from the build list)");
  cli.add_option("--content", o.content, "Content folder (default: the game's own)");
  cli.add_option("--save", o.save, "Saved-progress file (default: $XDG_DATA_HOME/scrapdrive/save.db)");
  cli.add_flag("--headless", o.headless, "No window and no audio device");
  cli.add_flag("--mute", o.mute, "No sound");
  NumberText frameDt{"--frame-dt"}, frames{"--frames"}, seconds{"--seconds"}, seed{"--seed"};
  frameDt.added = cli.add_option(frameDt.option, frameDt.text,
                                 "Real time of one frame when headless, in seconds (0.00001 to 1)")
                      ->type_name("S");
  cli.add_flag("--real-time", o.realTime,
               "Headless: keep pace with real time (each frame takes at least --frame-dt of wall time)");
  frames.added = cli.add_option(frames.option, frames.text, "Stop after this many frames")->type_name("N");
  seconds.added =
      cli.add_option(seconds.option, seconds.text, "Stop after this much frame time")->type_name("S");
  seed.added = cli.add_option(seed.option, seed.text,
                              "Seed of the random source (a fixed seed repeats a headless run)")
                   ->type_name("N");
  cli.add_option("--input", o.input, "Scripted input: lines TIME ACTION TARGET")->check(CLI::ExistingFile);
  cli.add_flag("--autopilot", o.autopilot,
               "Drive each level with the gas pedal held, keeping the car upright");
  // Kept as text so that an absent option leaves the default in Options untouched; the conversion
  // happens after parsing.
  std::string autopilotTilt;
  cli.add_option("--autopilot-tilt", autopilotTilt,
                 "Whether the autopilot works the tilt buttons: on (default) or off (the pedals only)")
      ->check(CLI::IsMember({"on", "off"}));
  cli.add_option("--report", o.report, "Write a JSON run report here at exit");
  cli.add_flag(
      "--summary", o.summary,
      "Print a few lines at exit: the scene, the finish, fuel left, coins earned, frames per second");
  cli.add_option("--screenshot", o.screenshot, "Write the final frame as PNG");
  std::string size;
  cli.add_option("--size", size, "Window or offscreen size WxH (default 1280x720)");
  cli.add_option("--lang", o.lang, "System language as an ISO code (en, ru, de, ...)");
  cli.add_option("--host", o.host, "Host activity: none, log:FILE or jvm:CLASSPATH");
  cli.add_flag("--debug-draw", o.debugDraw, "Draw the physics debug view");
  cli.add_option("--record", o.record, "Record the run (inputs and frame times) into this file");
  cli.add_option("--replay", o.replay,
                 "Play a recording made with --record (its report equals the recorded one)");
  std::string ghosts;
  cli.add_option("--ghosts", ghosts,
                 "Show the best finished drive of each map as a ghost car: on or off (default: the settings)")
      ->check(CLI::IsMember({"on", "off"}));
  cli.add_option(
      "--settings", o.settings,
      "Settings file (default in a window: $XDG_CONFIG_HOME/scrapdrive/settings.json; headless: none, "
      "the defaults)");
  cli.add_option("--scene-stats", o.sceneStats,
                 "Write one JSON line per scene load: resident memory and the largest counts while loaded");
  cli.add_flag("--list-scenes", o.listScenes, "Print the scene build list and exit");
  try {
    // Checks attached to options, such as ExistingFile and IsMember, run in here and surface as
    // ParseError. The help and version exceptions derive from ParseError, so their handlers must
    // stay ahead of the general one or --help would end with code 2.
    cli.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    r.exitCode = 0;
    r.message = cli.help();
    return r;
  } catch (const CLI::CallForVersion&) {
    r.exitCode = 0;
    r.message = "scrapdrive " SCRAPDRIVE_VERSION "\n";
    return r;
  } catch (const CLI::ParseError& e) {
    r.exitCode = 2;
    r.message = std::string("scrapdrive: ") + e.what();
    return r;
  }
  // Fills r and returns a copy of it, so a failed check can leave ParseOptions in one statement.
  auto refuse = [&r](std::string line) {
    r.exitCode = 2;
    r.message = std::move(line);
    return r;
  };
  // given() is tested first so that defaults are not judged: frames and seconds start at -1,
  // meaning no limit was asked for, and would fail their own range checks.
  if (frameDt.given() && !(ReadReal(frameDt.text, o.frameDt) && o.frameDt >= 1e-5 && o.frameDt <= 1.0))
    return refuse(frameDt.Refuse("a number of seconds from 0.00001 to 1"));
  if (frames.given() && !(ReadWhole(frames.text, o.frames) && o.frames >= 0))
    return refuse(frames.Refuse("a whole number of frames, 0 or more"));
  if (seconds.given() && !(ReadReal(seconds.text, o.seconds) && o.seconds >= 0))
    return refuse(seconds.Refuse("a number of seconds, 0 or more"));
  if (seed.given()) {
    std::uint64_t value = 0;
    if (!ReadWhole(seed.text, value))
      return refuse(seed.Refuse("a whole number from 0 to 18446744073709551615"));
    o.seed = value;
  }
  // IsMember has already limited the text to on or off, so whatever is not "on" is "off". With no
  // option the optional stays unset, which leaves the choice to the settings.
  if (!ghosts.empty()) o.ghosts = ghosts == "on";
  if (!autopilotTilt.empty()) o.autopilotTilt = autopilotTilt == "on";
  if (!o.record.empty() && !o.replay.empty())
    return refuse("scrapdrive: --record and --replay cannot be used together");
  if (!size.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    // A count of exactly 3 means width, separator and height were read with nothing after them:
    // "1280x720" gives 3, "1280x720p" gives 4 and "1280" gives 1. Reading extra is what exposes
    // trailing characters.
    if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 ||
        h < 16 || w > 8192 || h > 8192) {
      return refuse("scrapdrive: --size \"" + size +
                    "\": expected WxH from 16x16 to 8192x8192, such as 1280x720");
    }
    o.width = w;
    o.height = h;
  }
  return r;
}

}  // namespace app
