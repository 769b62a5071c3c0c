// Drives recorded with --record and played back with --replay through the real binary: the replay's
// report equals the recorded run's, field by field, and a recording that does not fit is refused.
#include "app/src/replay.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../support/virtual_display.h"
#include "app/src/drives.h"
#include "app/src/ghost.h"
#include "platform/core/input.h"
#include "run_binary.h"

using nlohmann::json;

namespace {

/// The report without what a replay cannot repeat: the real time taken and the timings.
json Comparable(json report) {
  report.erase("realTime");
  report.erase("perf");
  return report;
}

struct RecordedRun {
  json recorded, replayed;
  std::string file;
};

/// Runs `args` with --record, then replays the file; both with reports.
RecordedRun RecordAndReplay(const std::string& tag, std::vector<std::string> args) {
  RecordedRun out;
  out.file = test::TempPath(tag + ".rec");
  std::string first = test::TempPath(tag + "_recorded.json"), second = test::TempPath(tag + "_replayed.json");
  args.insert(args.end(), {"--record", out.file, "--report", first});
  auto r = test::RunScrapdrive(args);
  EXPECT_EQ(r.status, 0) << r.err;
  auto p = test::RunScrapdrive({"--headless", "--replay", out.file, "--report", second});
  EXPECT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, r.err) << "the replay warns exactly as the recorded run did";
  out.recorded = json::parse(test::Slurp(first));
  out.replayed = json::parse(test::Slurp(second));
  return out;
}

void ExpectSameRun(const RecordedRun& run) {
  json a = Comparable(run.recorded), b = Comparable(run.replayed);
  for (auto& [key, value] : a.items()) EXPECT_EQ(value, b[key]) << "report field " << key;
  EXPECT_EQ(a, b);
}

/// Runs the binary in a window. The window's GL driver is unloaded at exit, and what it leaves can then
/// no longer be named for a suppression; the windowed child alone runs without the leak check.
test::RunResult RunWindowed(const std::vector<std::string>& args) {
  const char* old = std::getenv("ASAN_OPTIONS");
  std::string saved = old ? old : "";
  setenv("ASAN_OPTIONS", (saved.empty() ? std::string() : saved + ":").append("detect_leaks=0").c_str(), 1);
  auto r = test::RunScrapdrive(args);
  if (old)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  return r;
}

/// A report without the window's own line (which renderer drew it): that is about the window, not the
/// drive.
json WithoutWindow(json report) {
  json log = json::array();
  for (auto& line : report["log"])
    if (line.get<std::string>().rfind("window renderer:", 0) != 0) log.push_back(line);
  report["log"] = log;
  return Comparable(report);
}

std::vector<std::string> ShippedMaps() {
  auto r = test::RunScrapdrive({"--list-scenes"});
  std::vector<std::string> maps;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Map_", 0) == 0) maps.push_back(line);
  return maps;
}

}  // namespace

TEST(Replay, TheAutopilotsDriveOfEveryShippedMapReplaysExactly) {
  auto maps = ShippedMaps();
  ASSERT_GE(maps.size(), 3u);
  for (const std::string& map : maps) {
    SCOPED_TRACE(map);
    auto run =
        RecordAndReplay("auto_" + map, {"--headless", "--scene", map, "--autopilot", "--seconds", "45"});
    ExpectSameRun(run);
    // The drive went somewhere: the replay is not two cars standing still.
    EXPECT_GT(run.replayed["car"]["x"].get<double>(), 20.0);
  }
}

TEST(Replay, ScriptedPedalsPauseRestartHostMessagesAndKeysReplayExactly) {
  std::string script = test::TempPath("pedals_input.txt");
  // The level opens with its fly-over (skipped here); the HUD shows within four seconds either way.
  std::ofstream(script) << "0.5 click SkipButton\n"
                           "4.5 down Gas\n"
                           "7 key-down B\n7.4 key-up B\n"
                           "8 up Gas\n8.2 down Brake\n8.6 up Brake\n"
                           "9 click PauseButton\n10 click Resume\n"
                           "10.5 key-down G\n12 key-up G\n"
                           "12.5 call @UI Pause\n13 call @UI Resume\n"
                           "13.5 host NoSuchObject Ping 1\n"
                           "14 down TiltLeft\n14.5 up TiltLeft\n"
                           "15 click PauseButton\n15.5 click Canvas/Pause/Panel/Restart\n"
                           "17 key R\n"
                           "22 down Gas\n";
  for (const std::string& map : {std::string("Map_1"), std::string("Map_2")}) {
    SCOPED_TRACE(map);
    auto run = RecordAndReplay("pedals_" + map,
                               {"--headless", "--scene", map, "--seconds", "30", "--input", script});
    ExpectSameRun(run);
    EXPECT_GT(run.replayed["car"]["x"].get<double>(), 1.0);
  }
}

TEST(Replay, SlowMotionAndFrameTimesThatVaryReplayExactly) {
  // A windowed run's frame times vary; here an odd headless frame time and a long drive stand in, with
  // the camera's slow motion at the trigger groups on the way.
  auto run = RecordAndReplay(
      "slowmo", {"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "90", "--frame-dt", "0.0213"});
  ExpectSameRun(run);
  // Slow motion ran: less game time passed than real frame time.
  double frameTime = run.recorded["frames"].get<double>() * 0.0213;
  EXPECT_LT(run.recorded["gameTime"].get<double>(), frameTime - 0.5);
  app::Recording rec = app::ReadRecording(run.file);
  for (auto& f : rec.frames) EXPECT_FLOAT_EQ(f.dt, 0.0213f);
}

TEST(Replay, AWindowedDriveWhoseFrameTimesVaryReplaysExactlyHeadless) {
  scrapdrive::testing::VirtualDisplay display(1280, 720);
  if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
  std::string file = test::TempPath("window.rec"), first = test::TempPath("window_recorded.json"),
              second = test::TempPath("window_replayed.json");
  auto r = RunWindowed(
      {"--scene", "Map_1", "--autopilot", "--mute", "--frames", "360", "--record", file, "--report", first});
  ASSERT_EQ(r.status, 0) << r.err;
  app::Recording rec = app::ReadRecording(file);
  EXPECT_GT(rec.frames.size(), 10u) << "a window's frame times vary";
  auto p = test::RunScrapdrive({"--headless", "--replay", file, "--report", second});
  ASSERT_EQ(p.status, 0) << p.err;
  json a = WithoutWindow(json::parse(test::Slurp(first))),
       b = WithoutWindow(json::parse(test::Slurp(second)));
  for (auto& [key, value] : a.items()) EXPECT_EQ(value, b[key]) << "report field " << key;
  EXPECT_EQ(a, b);
  // The car drove (how far in 360 frames depends on how long the window's frames took).
  EXPECT_GT(b["car"]["x"].get<double>(), 1.0);
}

// A run from the garage into Map_1 and a restart of it: each drive of the level is recorded on its own,
// starting where the level loaded, and the last one replays to the run's own end: the same car, level,
// world, camera, clocks and saved keys, though the replay never ran the garage or the first drive.
TEST(Replay, EachLevelDriveIsItsOwnRecordingAndARestartStartsANewOne) {
  std::string save = test::TempPath("drives.db"), report = test::TempPath("drives_run.json");
  std::string script = test::TempPath("drives_input.txt");
  std::remove(save.c_str());
  std::filesystem::path drives = app::DrivesFolder(save);
  std::filesystem::remove_all(drives);
  std::ofstream(script)
      << "0.5 click Canvas/Main/Yes\n1.0 click Canvas/YesPanel/Close\n1.5 click Canvas/Play\n"
         "3.0 click Canvas/BtnStart           # Map_1, driven by the autopilot\n"
         "14 click PauseButton\n14.5 click Canvas/Pause/Panel/Restart\n";
  auto r = test::RunScrapdrive({"--headless", "--autopilot", "--seconds", "30", "--input", script, "--save",
                                save, "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json run = json::parse(test::Slurp(report));
  ASSERT_EQ(run["scene"], "Map_1");

  app::Recording last = app::ReadRecording(app::DriveFile(drives, "Map_1", false));
  EXPECT_EQ(last.scene, "Map_1");
  ASSERT_TRUE(last.midRun.has_value()) << "a drive starts mid-run";
  // The restart's drive: it began at the restart, well after the garage and the first drive.
  EXPECT_GT(last.midRun->now, 14.0);
  EXPECT_LT(last.frameCount(), run["frames"].get<long long>() - 60 * 14);
  EXPECT_FALSE(std::filesystem::exists(app::DriveFile(drives, "Map_1", true))) << "no drive finished";

  std::string replayed = test::TempPath("drives_replayed.json");
  auto p = test::RunScrapdrive(
      {"--headless", "--replay", app::DriveFile(drives, "Map_1", false).string(), "--report", replayed});
  ASSERT_EQ(p.status, 0) << p.err;
  json again = json::parse(test::Slurp(replayed));
  EXPECT_EQ(again["frames"].get<long long>(), last.frameCount());
  // What the whole run did before the level (its log, its host calls, its frames) is not the drive's.
  for (const char* field :
       {"scene", "gameTime", "time", "seed", "store", "buttons", "texts", "camera", "car", "level", "world"})
    EXPECT_EQ(run[field], again[field]) << "report field " << field;
  EXPECT_GT(again["car"]["x"].get<double>(), 20.0) << "the drive went somewhere";
}

// A gas key pressed in the garage and held through the level's load drives the level from its first
// frame: the drive's recording starts with that key held, so its replay (which never ran the garage)
// drives the same.
TEST(Replay, AKeyHeldThroughTheLevelsLoadReplaysAsHeld) {
  std::string save = test::TempPath("held.db"), report = test::TempPath("held_run.json");
  std::string script = test::TempPath("held_input.txt");
  std::remove(save.c_str());
  std::filesystem::path drives = app::DrivesFolder(save);
  std::filesystem::remove_all(drives);
  std::ofstream(script)
      << "0.5 click Canvas/Main/Yes\n1.0 click Canvas/YesPanel/Close\n1.5 click Canvas/Play\n"
         "2.5 key-down D               # gas, held from the garage on\n"
         "3.0 click Canvas/BtnStart\n";
  auto r = test::RunScrapdrive(
      {"--headless", "--seconds", "20", "--input", script, "--save", save, "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json run = json::parse(test::Slurp(report));
  ASSERT_EQ(run["scene"], "Map_1");
  ASSERT_GT(run["car"]["x"].get<double>(), 20.0) << "the held key drove the car";

  app::Recording drive = app::ReadRecording(app::DriveFile(drives, "Map_1", false));
  ASSERT_TRUE(drive.midRun.has_value());
  EXPECT_EQ(drive.midRun->heldKeys, std::vector<int>{static_cast<int>(platform::Key::D)});
  for (auto& f : drive.frames)
    for (auto& in : f.inputs) EXPECT_NE(in.kind, app::RecordedInput::Kind::KeyDown) << "no key went down";

  std::string replayed = test::TempPath("held_replayed.json");
  auto p = test::RunScrapdrive(
      {"--headless", "--replay", app::DriveFile(drives, "Map_1", false).string(), "--report", replayed});
  ASSERT_EQ(p.status, 0) << p.err;
  json again = json::parse(test::Slurp(replayed));
  for (const char* field :
       {"scene", "gameTime", "store", "buttons", "texts", "camera", "car", "level", "world"})
    EXPECT_EQ(run[field], again[field]) << "report field " << field;
}

// A drive made with the player's own controls (gas on K, the pedals on the other side and larger)
// replays with them, whatever the settings where it is played: the recording carries them.
TEST(Replay, TheRecordedControlsDecideWhatTheInputsDoInTheReplay) {
  std::string settings = test::TempPath("controls_settings.json"), script = test::TempPath("controls.txt");
  std::ofstream(settings) << R"({"keys": {"gas": ["K"]}, "leftHanded": true, "pedalSize": 1.3})";
  std::ofstream(script) << "0.5 click SkipButton\n4.5 key-down K\n11 key-up K\n"
                           "11.5 down Gas\n14 up Gas\n14.5 down Brake\n15.5 up Brake\n";
  auto run = RecordAndReplay("controls", {"--headless", "--scene", "Map_1", "--seconds", "18", "--settings",
                                          settings, "--input", script});
  ExpectSameRun(run);
  EXPECT_GT(run.replayed["car"]["x"].get<double>(), 20.0) << "K drove the car";
  app::Recording rec = app::ReadRecording(run.file);
  json controls = json::parse(rec.controls);
  EXPECT_EQ(controls["keys"]["gas"], json::array({"K"}));
  EXPECT_EQ(controls["leftHanded"], true);
  // Played back on a machine whose own settings are the defaults, or others, the same drive.
  std::string other = test::TempPath("controls_other.json"),
              replayed = test::TempPath("controls_other.json.out");
  std::ofstream(other) << R"({"keys": {"gas": ["J"]}, "pedalSize": 0.8})";
  auto p =
      test::RunScrapdrive({"--headless", "--replay", run.file, "--settings", other, "--report", replayed});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(Comparable(json::parse(test::Slurp(replayed))), Comparable(run.recorded));
}

// A windowed run whose window is resized mid-drive (`resize` in the script asks the window system,
// which reports the new size in a later frame, as when a player drags the window's edge): the resize is
// an input of the frame in which the game first saw it, and a replay, headless or in a window, resizes
// its view there.
TEST(Replay, AWindowResizedMidDriveReplaysAtTheSameFrame) {
  scrapdrive::testing::VirtualDisplay display(1280, 720);
  if (!display.ok()) GTEST_SKIP() << "Xvfb did not start";
  std::string file = test::TempPath("resize.rec"), first = test::TempPath("resize_recorded.json"),
              second = test::TempPath("resize_replayed.json"), script = test::TempPath("resize_input.txt");
  std::ofstream(script) << "2 resize 1024 768\n";
  auto r = RunWindowed({"--scene", "Map_1", "--autopilot", "--mute", "--frames", "300", "--input", script,
                        "--record", file, "--report", first});
  ASSERT_EQ(r.status, 0) << r.err;
  app::Recording rec = app::ReadRecording(file);
  int resizes = 0;
  for (auto& f : rec.frames)
    for (auto& in : f.inputs)
      if (in.kind == app::RecordedInput::Kind::Resize) {
        ++resizes;
        EXPECT_EQ(in.x, 1024);
        EXPECT_EQ(in.y, 768);
      }
  ASSERT_EQ(resizes, 1) << "the window's resize is in the recording";
  auto p = test::RunScrapdrive({"--headless", "--replay", file, "--report", second});
  ASSERT_EQ(p.status, 0) << p.err;
  json a = WithoutWindow(json::parse(test::Slurp(first))),
       b = WithoutWindow(json::parse(test::Slurp(second)));
  for (auto& [key, value] : a.items()) EXPECT_EQ(value, b[key]) << "report field " << key;
  // Replayed in a window too: the view keeps the recorded size frame by frame, though the window
  // system answers the window's resize later.
  std::string third = test::TempPath("resize_windowed.json");
  auto w = RunWindowed({"--mute", "--replay", file, "--report", third});
  ASSERT_EQ(w.status, 0) << w.err;
  json c = WithoutWindow(json::parse(test::Slurp(third)));
  for (auto& [key, value] : a.items()) EXPECT_EQ(value, c[key]) << "windowed replay, report field " << key;
  // The HUD was laid out for the new size in both: the gas pedal sits at the bottom right of 1024 x 768.
  bool gas = false;
  for (auto& button : b["buttons"])
    if (button["path"].get<std::string>().find("Gas") != std::string::npos) {
      gas = true;
      EXPECT_GT(button["rect"][0].get<double>() + button["rect"][2].get<double>(), 900.0);
      EXPECT_LE(button["rect"][0].get<double>() + button["rect"][2].get<double>(), 1024.0);
      EXPECT_GT(button["rect"][1].get<double>(), 400.0);
    }
  EXPECT_TRUE(gas);
}

TEST(Replay, RecordingsThatDoNotFitAreRefusedWithOneLine) {
  auto run = RecordAndReplay("refuse", {"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "2"});
  app::Recording rec = app::ReadRecording(run.file);
  EXPECT_EQ(rec.scene, "Map_1");
  EXPECT_EQ(rec.frameCount(), run.recorded["frames"].get<long long>());

  auto refused = [](const std::vector<std::string>& args, const std::string& says) {
    auto r = test::RunScrapdrive(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(says), std::string::npos) << r.err;
  };
  // Cut short.
  std::string truncated = test::TempPath("refuse_truncated.rec");
  {
    auto bytes = app::EncodeRecording(rec);
    std::ofstream(truncated, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
  }
  refused({"--headless", "--replay", truncated}, "truncated");
  // A recording of an earlier format (no pose track, held keys or controls).
  std::string earlier = test::TempPath("refuse_format.rec");
  {
    auto bytes = app::EncodeRecording(rec);
    bytes[4] = 2;
    std::ofstream(earlier, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  refused({"--headless", "--replay", earlier}, "recording format 2, this build reads format 3");
  // Another version of the game.
  std::string other = test::TempPath("refuse_version.rec");
  rec.version = "0.0.1-other";
  app::WriteRecording(other, rec);
  refused({"--headless", "--replay", other}, "recorded by scrapdrive 0.0.1-other");
  // Other content: the same files with one scene changed.
  std::filesystem::path content = test::TempPath("refuse_content");
  std::filesystem::remove_all(content);
  std::filesystem::copy(SCRAPDRIVE_SOURCE_DIR "/content", content, std::filesystem::copy_options::recursive);
  std::ofstream(content / "maps" / "Map_1.tmj", std::ios::app) << "\n";
  refused({"--headless", "--content", content.string(), "--replay", run.file}, "recorded on other content");
  // Not a recording at all, and a missing file.
  std::string text = test::TempPath("refuse_text.rec");
  std::ofstream(text) << "hello\n";
  refused({"--headless", "--replay", text}, "not a scrapdrive recording");
  refused({"--headless", "--replay", test::TempPath("refuse_missing.rec")}, "cannot read the recording");
  refused({"--record", "a.rec", "--replay", run.file}, "cannot be used together");
}

TEST(Replay, AReplayLeavesThePlayersSaveAlone) {
  std::string save = test::TempPath("alone.db");
  std::remove(save.c_str());
  auto run =
      RecordAndReplay("alone_first", {"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "3"});
  auto r = test::RunScrapdrive({"--headless", "--replay", run.file, "--save", save});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(std::filesystem::exists(save));
}
