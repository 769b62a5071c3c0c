#include "app/src/options.h"

#include <CLI/CLI.hpp>
#include <cstdio>

namespace app {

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
  cli.add_option("--frame-dt", o.frameDt, "Real time of one frame when headless, in seconds")
      ->check(CLI::Range(1e-5, 1.0));
  cli.add_option("--frames", o.frames, "Stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--seconds", o.seconds, "Stop after this much frame time")->check(CLI::NonNegativeNumber);
  cli.add_option("--seed", o.seed, "Seed of the random source (a fixed seed repeats a headless run)");
  cli.add_option("--input", o.input, "Scripted input: lines TIME ACTION TARGET")->check(CLI::ExistingFile);
  cli.add_flag("--autopilot", o.autopilot, "Drive each level with the gas pedal held, keeping the car upright");
  cli.add_option("--report", o.report, "Write a JSON run report here at exit");
  cli.add_option("--screenshot", o.screenshot, "Write the final frame as PNG");
  std::string size;
  cli.add_option("--size", size, "Window or offscreen size WxH (default 1280x720)");
  cli.add_option("--lang", o.lang, "System language as an ISO code (en, ru, de, ...)");
  cli.add_option("--host", o.host, "Host activity: none, log:FILE or jvm:CLASSPATH");
  cli.add_flag("--debug-draw", o.debugDraw, "Draw the physics debug view");
  cli.add_option("--record", o.record, "Record the run (inputs and frame times) into this file");
  cli.add_option("--replay", o.replay,
                 "Play a recording made with --record (its report equals the recorded one)");
  std::string ghosts = "on";
  cli.add_option("--ghosts", ghosts, "Show the best finished drive of each map as a ghost car: on or off")
      ->check(CLI::IsMember({"on", "off"}));
  cli.add_flag("--list-scenes", o.listScenes, "Print the scene build list and exit");
  try {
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
  o.ghosts = ghosts == "on";
  if (!o.record.empty() && !o.replay.empty()) {
    r.exitCode = 2;
    r.message = "scrapdrive: --record and --replay cannot be used together";
    return r;
  }
  if (!size.empty()) {
    int w = 0, h = 0;
    char x = 0, extra = 0;
    if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &extra) != 3 || (x != 'x' && x != 'X') || w < 16 ||
        h < 16 || w > 8192 || h > 8192) {
      r.exitCode = 2;
      r.message = "scrapdrive: --size takes WxH, such as 1280x720";
      return r;
    }
    o.width = w;
    o.height = h;
  }
  return r;
}

}  // namespace app
