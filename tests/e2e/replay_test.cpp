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
  // The window's GL driver is unloaded at exit, and what it leaves can then no longer be named for a
  // suppression; the windowed child alone runs without the leak check (the replay keeps it).
  const char* old = std::getenv("ASAN_OPTIONS");
  std::string saved = old ? old : "";
  setenv("ASAN_OPTIONS", (saved.empty() ? std::string() : saved + ":").append("detect_leaks=0").c_str(), 1);
  auto r = test::RunScrapdrive(
      {"--scene", "Map_1", "--autopilot", "--mute", "--frames", "360", "--record", file, "--report", first});
  if (old)
    setenv("ASAN_OPTIONS", saved.c_str(), 1);
  else
    unsetenv("ASAN_OPTIONS");
  ASSERT_EQ(r.status, 0) << r.err;
  app::Recording rec = app::ReadRecording(file);
  EXPECT_GT(rec.frames.size(), 10u) << "a window's frame times vary";
  auto p = test::RunScrapdrive({"--headless", "--replay", file, "--report", second});
  ASSERT_EQ(p.status, 0) << p.err;
  // The window's own line (which renderer drew it) is about the window, not the drive.
  auto drive = [](json report) {
    json log = json::array();
    for (auto& line : report["log"])
      if (line.get<std::string>().rfind("window renderer:", 0) != 0) log.push_back(line);
    report["log"] = log;
    return Comparable(report);
  };
  json a = drive(json::parse(test::Slurp(first))), b = drive(json::parse(test::Slurp(second)));
  for (auto& [key, value] : a.items()) EXPECT_EQ(value, b[key]) << "report field " << key;
  EXPECT_EQ(a, b);
  // The car drove (how far in 360 frames depends on how long the window's frames took).
  EXPECT_GT(b["car"]["x"].get<double>(), 1.0);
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
