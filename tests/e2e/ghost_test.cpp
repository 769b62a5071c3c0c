// Ghost races through the real binary: a finished drive's recording is kept beside the save as the
// map's best, and the next drive of that map shows the pose track it carries as a ghost car that
// follows the track, with the difference at the finish.
#include "app/src/ghost.h"

#include <SDL2/SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/src/drives.h"
#include "app/src/replay.h"
#include "run_binary.h"

using nlohmann::json;

namespace {

/// The pose track a kept drive's recording carries.
app::PoseTrack ReadTrack(const std::filesystem::path& path) {
  app::Recording drive = app::ReadRecording(path);
  EXPECT_TRUE(drive.track.has_value()) << path;
  return drive.track.value_or(app::PoseTrack{});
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

/// A screenshot's pixels as RGBA rows.
struct Shot {
  int w = 0, h = 0;
  std::vector<std::uint8_t> rgba;
  const std::uint8_t* At(int x, int y) const { return &rgba[(static_cast<std::size_t>(y) * w + x) * 4]; }
};

Shot LoadShot(const std::string& path) {
  Shot shot;
  SDL_Surface* raw = IMG_Load(path.c_str());
  EXPECT_NE(raw, nullptr) << path;
  if (!raw) return shot;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  shot.w = s->w;
  shot.h = s->h;
  shot.rgba.resize(static_cast<std::size_t>(s->w) * s->h * 4);
  for (int y = 0; y < s->h; ++y)
    std::memcpy(&shot.rgba[static_cast<std::size_t>(y) * s->w * 4],
                static_cast<std::uint8_t*>(s->pixels) + y * s->pitch, static_cast<std::size_t>(s->w) * 4);
  SDL_FreeSurface(s);
  SDL_FreeSurface(raw);
  return shot;
}

/// A box in world units around a car's root, on the screen of a report's camera: [x0, x1) x [y0, y1).
struct Box {
  int x0, y0, x1, y1;
  bool Contains(int x, int y) const { return x >= x0 && x < x1 && y >= y0 && y < y1; }
};
Box CarBox(const json& camera, double x, double y, int w, int h) {
  const double ppu = h / (2 * camera["orthographicSize"].get<double>());
  auto sx = [&](double wx) { return static_cast<int>((wx - camera["x"].get<double>()) * ppu + w / 2.0); };
  auto sy = [&](double wy) { return static_cast<int>(h / 2.0 - (wy - camera["y"].get<double>()) * ppu); };
  // A car reaches about 3 m from its root (3.5 with its gun and driver), whichever way it is turned.
  return {std::max(0, sx(x - 3.5)), std::max(0, sy(y + 3.5)), std::min(w, sx(x + 3.5)),
          std::min(h, sy(y - 3.5))};
}

}  // namespace

TEST(Ghost, TheBestFinishedDriveComesBackAsAGhostThatFollowsItsTrack) {
  std::string save = test::TempPath("ghost.db");
  std::filesystem::remove(save);
  std::filesystem::path drives = app::DrivesFolder(save);
  std::filesystem::remove_all(drives);

  // An unfinished drive is kept as the last one, with its track, never as the best.
  json first = Drive(save, "ghost_short", {"--seconds", "5"});
  EXPECT_FALSE(first.contains("ghost"));
  EXPECT_GT(ReadTrack(app::DriveFile(drives, "Map_1", false)).sampleCount(), 20u);
  EXPECT_FALSE(std::filesystem::exists(app::DriveFile(drives, "Map_1", true)));

  json finished = Drive(save, "ghost_finish", {"--seconds", "120"});
  ASSERT_EQ(finished["level"]["message"], "Completed!");
  EXPECT_FALSE(finished.contains("ghost")) << "no best drive yet";
  app::PoseTrack best = ReadTrack(app::DriveFile(drives, "Map_1", true));
  EXPECT_EQ(best.map, "Map_1");
  ASSERT_GT(best.finishTime, 5.0f);
  ASSERT_GE(best.parts.size(), 3u) << "the root and at least the wheels";
  // Sampled at the fixed rate up to the finish; the track within 50 kB a minute.
  EXPECT_NEAR(static_cast<double>(best.sampleCount()), best.finishTime / app::PoseTrack::kStep, 2.0);
  {
    app::Recording drive = app::ReadRecording(app::DriveFile(drives, "Map_1", true));
    const double all = static_cast<double>(app::EncodeRecording(drive).size());
    drive.track.reset();
    const double inputs = static_cast<double>(app::EncodeRecording(drive).size());
    EXPECT_LT((all - inputs) * 60 / best.finishTime, 50000.0);
    std::printf("best drive of Map_1: %.1f s, inputs %.0f B, pose track %.0f B (%.1f kB a minute)\n",
                best.finishTime, inputs, all - inputs, (all - inputs) * 60 / best.finishTime / 1000);
  }
  // The track ends where the car crossed the line; the car then rolls on a few metres before it stands.
  EXPECT_NEAR(best.At(0, best.finishTime).x, finished["car"]["x"].get<double>(), 5.0);
  // The finished drive's recording is kept as the map's best; played back, it is the same drive.
  {
    std::string replayed = test::TempPath("ghost_best_replayed.json");
    auto p = test::RunScrapdrive(
        {"--headless", "--replay", app::DriveFile(drives, "Map_1", true).string(), "--report", replayed});
    ASSERT_EQ(p.status, 0) << p.err;
    json a = finished, b = json::parse(test::Slurp(replayed));
    for (json* r : {&a, &b}) {
      r->erase("realTime");
      r->erase("perf");
    }
    for (auto& [key, value] : a.items()) EXPECT_EQ(value, b[key]) << "report field " << key;
  }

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

  // On screen the ghost is a translucent copy of the car beside the player's. The player drives late
  // here (scripted pedals), so the two stand apart; the same drive without the ghost differs from it
  // only inside the ghost's box, and there only as a blend of the scene behind with the ghost's colours
  // at the ghost's alpha (0.35, at most two parts over each other).
  {
    std::string script = test::TempPath("ghost_late.txt");
    std::ofstream(script) << "0.5 click SkipButton\n3 down Gas\n";
    std::string on = test::TempPath("ghost_on.png"), off = test::TempPath("ghost_off.png");
    auto drive = [&](const std::string& tag, const std::string& shot, const char* ghosts) {
      std::string report = test::TempPath(tag + ".json");
      auto r =
          test::RunScrapdrive({"--headless", "--scene", "Map_1", "--save", save, "--seconds", "14", "--input",
                               script, "--screenshot", shot, "--ghosts", ghosts, "--report", report});
      EXPECT_EQ(r.status, 0) << r.err;
      return json::parse(test::Slurp(report));
    };
    json race = drive("ghost_shot_on", on, "on"), alone = drive("ghost_shot_off", off, "off");
    ASSERT_TRUE(race.contains("ghost"));
    ASSERT_EQ(race["car"], alone["car"]) << "the ghost changes nothing in the drive";
    const double gx = race["ghost"]["x"].get<double>(), gy = race["ghost"]["y"].get<double>();
    ASSERT_GT(std::fabs(gx - race["car"]["x"].get<double>()), 6.5) << "the ghost stands apart from the car";
    Shot a = LoadShot(on), b = LoadShot(off);
    ASSERT_EQ(a.w, 1280);
    ASSERT_EQ(b.w, a.w);
    ASSERT_EQ(b.h, a.h);
    const Box ghostBox = CarBox(race["camera"], gx, gy, a.w, a.h);
    ASSERT_LT(ghostBox.x0, ghostBox.x1) << "the ghost is on screen";
    int inside = 0, outside = 0, unblended = 0;
    // The scene's share under three ghost parts: a wheel riding up into its arch lies over both the
    // chassis and the body.
    const double keep = (1 - 0.35) * (1 - 0.35) * (1 - 0.35);
    for (int y = 0; y < a.h; ++y)
      for (int x = 0; x < a.w; ++x) {
        const std::uint8_t *p = a.At(x, y), *q = b.At(x, y);
        if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
        if (!ghostBox.Contains(x, y)) {
          ++outside;
          continue;
        }
        ++inside;
        for (int c = 0; c < 3; ++c)
          if (p[c] + 3 < keep * q[c] || p[c] > q[c] + (255 - q[c]) * (1 - keep) + 3) {
            ++unblended;
            break;
          }
      }
    EXPECT_GT(inside, 1500) << "the ghost car is drawn where its pose is";
    EXPECT_EQ(outside, 0) << "nothing but the ghost differs";
    EXPECT_EQ(unblended, 0) << "every ghost pixel lets the scene behind show through";
  }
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

TEST(Ghost, ADamagedBestDriveIsOnlyAMissingGhost) {
  std::string save = test::TempPath("ghost_damaged.db");
  std::filesystem::remove(save);
  std::filesystem::path drives = app::DrivesFolder(save);
  std::filesystem::remove_all(drives);
  std::filesystem::create_directories(drives);
  // A best drive cut short (a crash while it was written by some other program, a bad disk).
  app::Recording best;
  best.scene = "Map_1";
  app::PoseTrack track;
  track.map = "Map_1";
  track.finishTime = 30;
  track.parts = {"Car_1"};
  track.poses.resize(300, {10, 1, 0});
  best.track = track;
  auto bytes = app::EncodeRecording(best);
  std::ofstream(app::DriveFile(drives, "Map_1", true), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size() / 2));
  json drive = Drive(save, "ghost_damaged", {"--seconds", "5"});
  EXPECT_FALSE(drive.contains("ghost"));
  EXPECT_GT(drive["car"]["x"].get<double>(), 1.0) << "the drive itself goes on";
}

// The best drive is the fastest finish: a faster finish replaces it, an equal or slower one leaves it.
// The same autopilot drive finishes in the same time each run, so the best is planted with a time set
// against it.
TEST(Ghost, OnlyAFasterFinishReplacesTheBestDrive) {
  std::string save = test::TempPath("ghost_best_order.db");
  std::filesystem::remove(save);
  std::filesystem::path drives = app::DrivesFolder(save);
  std::filesystem::remove_all(drives);
  const std::filesystem::path bestFile = app::DriveFile(drives, "Map_1", true),
                              lastFile = app::DriveFile(drives, "Map_1", false);

  // No best yet: the first finish is the best.
  ASSERT_EQ(Drive(save, "ghost_order_first", {"--seconds", "120"})["level"]["message"], "Completed!");
  ASSERT_TRUE(std::filesystem::exists(bestFile));
  EXPECT_EQ(test::Slurp(bestFile.string()), test::Slurp(lastFile.string()));
  const app::Recording first = app::ReadRecording(bestFile);
  ASSERT_TRUE(first.track.has_value());
  const float finish = first.track->finishTime;
  ASSERT_GT(finish, 10.0f);

  struct Case {
    const char* what;  // the new drive against the best
    float bestTime;
    bool replaced;
  };
  const Case cases[] = {
      {"faster", finish + 5, true},
      {"equal", finish, false},
      {"slower", finish - 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app::Recording planted = first;
    planted.track->finishTime = c.bestTime;
    app::WriteRecording(bestFile, planted);
    const std::string plantedBytes = test::Slurp(bestFile.string());
    ASSERT_EQ(Drive(save, std::string("ghost_order_") + c.what, {"--seconds", "120"})["level"]["message"],
              "Completed!");
    const std::string last = test::Slurp(lastFile.string()), best = test::Slurp(bestFile.string());
    ASSERT_NE(last, plantedBytes) << "the new drive is told apart from the planted best";
    ASSERT_EQ(ReadTrack(lastFile).finishTime, finish) << "the drive finishes as the first did";
    if (c.replaced)
      EXPECT_EQ(best, last) << "the faster finish is the new best";
    else
      EXPECT_EQ(best, plantedBytes) << "the best stays";
  }
}

TEST(Ghost, ABadGhostFileIsIgnoredWithOneWarningAndABadReplayRefusedWithOneLine) {
  std::string save = test::TempPath("ghost_bad.db");
  std::filesystem::path drives = app::DrivesFolder(save);
  const std::filesystem::path best = app::DriveFile(drives, "Map_1", true);
  auto write = [&](const app::Recording& recording) {
    auto bytes = app::EncodeRecording(recording);
    std::ofstream(best, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  app::PoseTrack map2;
  map2.map = "Map_2";
  map2.finishTime = 30;
  map2.parts = {"Car_1"};
  map2.poses.resize(300, {10, 1, 0});
  const struct {
    const char* what;
    std::function<void()> make;
    const char* warning;
  } kCases[] = {
      {"a folder", [&] { std::filesystem::create_directories(best); }, "not a recording file"},
      {"a drive of another map",
       [&] {
         app::Recording drive;
         drive.scene = "Map_2";
         drive.track = map2;
         write(drive);
       },
       "a drive of Map_2, not of Map_1"},
      {"a whole run's recording",
       [&] {
         app::Recording run;
         run.scene = "Map_1";
         write(run);
       },
       "a whole run's recording"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(save);
    std::filesystem::remove_all(drives);
    std::filesystem::create_directories(drives);
    c.make();
    std::string report = test::TempPath("ghost_bad.json");
    auto r = test::RunScrapdrive({"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "5", "--save",
                                  save, "--report", report});
    ASSERT_EQ(r.status, 0) << r.err;
    json drive = json::parse(test::Slurp(report));
    EXPECT_FALSE(drive.contains("ghost"));
    EXPECT_GT(drive["car"]["x"].get<double>(), 1.0) << "the drive itself goes on";
    size_t warnings = 0;
    for (size_t at = r.err.find("ignored the ghost"); at != std::string::npos;
         at = r.err.find("ignored the ghost", at + 1))
      ++warnings;
    EXPECT_EQ(warnings, 1u) << r.err;
    EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
  }
  // Replaying what is no recording file: one line and status 2.
  for (const std::string& bad : {drives.string(), std::string("/dev/zero")}) {
    SCOPED_TRACE(bad);
    auto r = test::RunScrapdrive({"--headless", "--replay", bad});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("not a recording file"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}
