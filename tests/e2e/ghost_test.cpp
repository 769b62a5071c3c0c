// Ghost races through the real binary: a finished drive leaves the best pose track beside the save,
// and the next drive of that map shows it as a ghost car that follows the track, with the difference
// at the finish.
#include "app/src/ghost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/src/replay.h"
#include "run_binary.h"

using nlohmann::json;

namespace {

app::PoseTrack ReadTrack(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return app::DecodePoseTrack(bytes);
}

json Drive(const std::string& save, const std::string& tag, const std::vector<std::string>& more) {
  std::string report = test::TempPath(tag + ".json");
  std::vector<std::string> args = {"--headless", "--scene", "Map_1",    "--autopilot",
                                   "--save",     save,      "--report", report};
  args.insert(args.end(), more.begin(), more.end());
  auto r = test::RunScrapdrive(args);
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(test::Slurp(report));
}

}  // namespace

TEST(Ghost, TheBestFinishedDriveComesBackAsAGhostThatFollowsItsTrack) {
  std::string save = test::TempPath("ghost.db");
  std::filesystem::remove(save);
  std::filesystem::path drives = app::DrivesFolder(save);
  std::filesystem::remove_all(drives);

  // An unfinished drive is kept as the last one, never as the best.
  json first = Drive(save, "ghost_short", {"--seconds", "5"});
  EXPECT_FALSE(first.contains("ghost"));
  EXPECT_TRUE(std::filesystem::exists(app::GhostFile(drives, "Map_1", false)));
  EXPECT_FALSE(std::filesystem::exists(app::GhostFile(drives, "Map_1", true)));

  json finished = Drive(save, "ghost_finish", {"--seconds", "120"});
  ASSERT_EQ(finished["level"]["message"], "Completed!");
  EXPECT_FALSE(finished.contains("ghost")) << "no best drive yet";
  app::PoseTrack best = ReadTrack(app::GhostFile(drives, "Map_1", true));
  EXPECT_EQ(best.map, "Map_1");
  ASSERT_GT(best.finishTime, 5.0f);
  ASSERT_GE(best.parts.size(), 3u) << "the root and at least the wheels";
  // Sampled at the fixed rate up to the finish; within 50 kB a minute.
  EXPECT_NEAR(static_cast<double>(best.sampleCount()), best.finishTime / app::PoseTrack::kStep, 2.0);
  double bytesPerMinute =
      static_cast<double>(std::filesystem::file_size(app::GhostFile(drives, "Map_1", true))) * 60 /
      best.finishTime;
  EXPECT_LT(bytesPerMinute, 50000.0);
  // The track ends where the car crossed the line; the car then rolls on a few metres before it stands.
  EXPECT_NEAR(best.At(0, best.finishTime).x, finished["car"]["x"].get<double>(), 5.0);

  // Mid-way through the next drive the ghost stands where the track says, beside the car (the same
  // autopilot drives the same way).
  json midway = Drive(save, "ghost_mid", {"--seconds", "12"});
  ASSERT_TRUE(midway.contains("ghost"));
  const json& g = midway["ghost"];
  EXPECT_EQ(g["shown"], true);
  app::PoseTrack::Pose expected = best.At(0, g["levelTime"].get<double>());
  EXPECT_NEAR(g["x"].get<double>(), expected.x, 1e-3);
  EXPECT_NEAR(g["y"].get<double>(), expected.y, 1e-3);
  EXPECT_NEAR(std::remainder(g["rotation"].get<double>() - expected.rotation, 360.0), 0.0, 0.01);
  EXPECT_NEAR(g["x"].get<double>(), midway["car"]["x"].get<double>(), 1.0);
  EXPECT_FALSE(g.contains("difference"));
  // A recorded drive with a ghost replays with the same ghost.
  std::string recording = test::TempPath("ghost_drive.rec"), replayed = test::TempPath("ghost_replayed.json");
  json recorded = Drive(save, "ghost_recorded", {"--seconds", "6", "--record", recording});
  ASSERT_TRUE(recorded.contains("ghost"));
  auto p = test::RunScrapdrive({"--headless", "--replay", recording, "--report", replayed});
  ASSERT_EQ(p.status, 0) << p.err;
  json again6 = json::parse(test::Slurp(replayed));
  for (json* r : {&recorded, &again6}) {
    r->erase("realTime");
    r->erase("perf");
  }
  EXPECT_EQ(again6, recorded);

  // Switched off, no ghost shows; the drive itself is the same with or without one.
  json without = Drive(save, "ghost_off", {"--seconds", "12", "--ghosts", "off"});
  EXPECT_FALSE(without.contains("ghost"));
  EXPECT_EQ(without["car"], midway["car"]);
  // The settings' ghost switch does the same; the option wins over it.
  const std::string settings = test::TempPath("ghost_settings.json");
  std::ofstream(settings) << R"({"ghosts": false})";
  json bySettings = Drive(save, "ghost_settings_off", {"--seconds", "12", "--settings", settings});
  EXPECT_FALSE(bySettings.contains("ghost"));
  EXPECT_EQ(bySettings["car"], midway["car"]);
  json overridden =
      Drive(save, "ghost_option_on", {"--seconds", "12", "--settings", settings, "--ghosts", "on"});
  EXPECT_TRUE(overridden.contains("ghost"));

  // At the finish the result shows the difference to the best drive.
  json again = Drive(save, "ghost_again", {"--seconds", "120"});
  ASSERT_EQ(again["level"]["message"], "Completed!");
  ASSERT_TRUE(again["ghost"].contains("difference"));
  double difference = again["ghost"]["levelTime"].get<double>() - best.finishTime;
  EXPECT_NEAR(again["ghost"]["difference"].get<double>(), difference, 1e-6);
  char text[32];
  std::snprintf(text, sizeof text, "%+.2f s", difference);
  EXPECT_EQ(again["ghost"]["text"], text);
}

TEST(Ghost, DamagedGhostFilesAreRefusedWithoutACrash) {
  app::PoseTrack t;
  t.map = "Map_2";
  t.finishTime = 33.5f;
  t.parts = {"Car", "Wheel", "Wheel"};
  for (int i = 0; i < 30; ++i) t.poses.push_back({i * 0.5f, 1.0f + i, i * 7.0f});
  auto bytes = app::EncodePoseTrack(t);
  app::PoseTrack back = app::DecodePoseTrack(bytes);
  EXPECT_EQ(back.parts, t.parts);
  ASSERT_EQ(back.sampleCount(), 10u);
  EXPECT_NEAR(back.At(2, 0.45).x, (14 * 0.5f + 17 * 0.5f) / 2, 1e-4);
  EXPECT_NEAR(back.At(1, 99).rotation, 28 * 7.0f, 0.01);  // held at the end
  for (std::size_t n = 0; n < bytes.size(); ++n)
    EXPECT_THROW(app::DecodePoseTrack({bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n)}),
                 app::RecordingError)
        << n;
}
