// The enemies of the shipped levels met through the real binary: the autopilot downs them on its way to
// the finish and the level pays for them, a car gun downs more of them on the same drive, and troopers
// kill a driver whose car stands in front of them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "run_binary.h"

using nlohmann::json;

namespace {

struct Drive {
  test::Running running;
  std::string report;
};

/// Starts a headless run of `scene` from a save holding only `stages` (key, stage); `extra` are more
/// arguments (the autopilot, a script).
Drive Start(const std::string& scene, const std::string& tag,
            const std::vector<std::pair<std::string, int>>& stages, const std::vector<std::string>& extra) {
  std::string save = test::TempPath("enemies_" + tag + ".db");
  Drive d{{}, test::TempPath("enemies_" + tag + ".json")};
  std::remove(save.c_str());
  std::remove(d.report.c_str());
  if (!stages.empty()) {
    platform::Store store(save);
    for (auto& [key, stage] : stages) store.SetInt(key, stage);
    store.Save();
  }
  std::vector<std::string> args = {"--headless", "--scene", scene,      "--save", save,
                                   "--host",     "none",    "--report", d.report};
  args.insert(args.end(), extra.begin(), extra.end());
  d.running = test::StartScrapdrive(args);
  return d;
}

json Finish(Drive& d) {
  auto r = d.running.Wait();
  EXPECT_EQ(r.status, 0) << r.err;
  std::string text = test::Slurp(d.report);
  return text.empty() ? json() : json::parse(text);
}

std::vector<std::string> Autopilot(int seed, int seconds) {
  return {"--autopilot", "--seconds", std::to_string(seconds), "--seed", std::to_string(seed)};
}

int Coins(const json& rep) {
  const json& store = rep["store"];
  return store.contains("coins") ? store["coins"]["int"].get<int>() : 0;
}

TEST(EnemiesRun, TheAutopilotDownsEnemiesOnMap1AndThePayoutCountsThem) {
  // A stock car from a fresh save, over several seeds: each run reaches the finish.
  std::vector<Drive> drives;
  for (int seed = 1; seed <= 5; ++seed)
    drives.push_back(Start("Map_1", "stock" + std::to_string(seed), {}, Autopilot(seed, 150)));
  for (int seed = 1; seed <= 5; ++seed) {
    json rep = Finish(drives[seed - 1]);
    ASSERT_TRUE(rep.is_object()) << "seed " << seed;
    const json& level = rep["level"];
    EXPECT_EQ(level["message"], "Completed!") << "seed " << seed << " ended at x = " << rep["car"]["x"];
    ASSERT_TRUE(level["paid"].is_object()) << "seed " << seed << ": no payout";
    // What the result panel paid for: limbs may still hit the car after it, so the counts at the end of
    // the run may be higher than the ones paid.
    const int downed = level["paid"]["countShotDown"], damaged = level["paid"]["countDamagedPart"];
    EXPECT_GT(downed, 0) << "seed " << seed;
    EXPECT_GT(damaged, 0) << "seed " << seed;
    EXPECT_LE(downed, level["countShotDown"].get<int>());
    EXPECT_LE(damaged, level["countDamagedPart"].get<int>());
    EXPECT_EQ(level["earned"], 8 * downed + damaged) << "seed " << seed;
    EXPECT_EQ(Coins(rep), 8 * downed + damaged) << "a fresh save holds only this level's payout";
    EXPECT_GT(rep["world"]["enemies"]["downed"].get<int>(), 0) << rep["world"].dump();
    EXPECT_EQ(level["driverDead"], false);
    std::printf("Map_1 seed %d: downed %d, damaged %d (at the end %d, %d), coins %d\n", seed, downed, damaged,
                level["countShotDown"].get<int>(), level["countDamagedPart"].get<int>(), Coins(rep));
  }
}

/// A copy of the game's content whose Map_1 starts the car on the finish straight, in the activation
/// area of the last trooper, with six more troopers of the shipped template beside him; in a folder of
/// its own per test (`name`), as the tests run side by side.
std::string TrooperNest(const std::string& name) {
  namespace fs = std::filesystem;
  fs::path dir = test::TempPath(name);
  fs::remove_all(dir);
  fs::copy(SCRAPDRIVE_SOURCE_DIR "/content", dir, fs::copy_options::recursive);
  const fs::path map = dir / "maps" / "Map_1.tmj";
  json m = json::parse(test::Slurp(map.string()));
  const double ppm = 32, originX = 1280;  // the map's pixelsPerMetre and originX
  json* objects = nullptr;
  for (auto& layer : m["layers"])
    if (layer["name"] == "Objects") objects = &layer["objects"];
  EXPECT_NE(objects, nullptr);
  if (!objects) return dir.string();
  json trooper;
  for (auto& o : *objects) {
    if (o["type"] == "CarSpawn") o["x"] = originX + 612 * ppm;
    if (o["type"] == "Trooper" && o["x"].get<double>() > originX + 600 * ppm) trooper = o;
  }
  EXPECT_TRUE(trooper.is_object()) << "Map_1 has a trooper by its finish";
  int id = m["nextobjectid"];
  for (double dx : {-12, -9, -6, -3, 3, 6}) {
    json t = trooper;
    t["id"] = id++;
    t["name"] = "NestTrooper_" + std::to_string(id);
    t["x"] = trooper["x"].get<double>() + dx * ppm;
    objects->push_back(t);
  }
  m["nextobjectid"] = id;
  std::ofstream(map) << m.dump();
  return dir.string();
}

// The first weapon stage against none, driven by the autopilot over the shipped Map_1 from fresh saves
// with the same seeds: the car downs every standing figure it reaches either way, and the gun also downs
// the two sentries on the lookout past the crest of the hill, whom the car passes under.
TEST(EnemiesRun, ACarGunDownsMoreEnemiesThanNoGunOnADrive) {
  std::vector<Drive> without, with;
  for (int seed = 1; seed <= 3; ++seed) {
    without.push_back(Start("Map_1", "drive_nogun" + std::to_string(seed), {}, Autopilot(seed, 150)));
    with.push_back(
        Start("Map_1", "drive_gun" + std::to_string(seed), {{"Car_1weapon", 1}}, Autopilot(seed, 150)));
  }
  int downedWithout = 0, downedWith = 0;
  for (int i = 0; i < 3; ++i) {
    json a = Finish(without[i]), b = Finish(with[i]);
    ASSERT_TRUE(a.is_object() && b.is_object());
    EXPECT_EQ(a["car"]["stages"]["weapon"], 0);
    EXPECT_EQ(b["car"]["stages"]["weapon"], 1);
    for (const json* rep : {&a, &b}) {
      EXPECT_EQ((*rep)["level"]["message"], "Completed!") << "seed " << i + 1;
      ASSERT_TRUE((*rep)["level"]["paid"].is_object()) << "seed " << i + 1;
    }
    downedWithout += a["level"]["paid"]["countShotDown"].get<int>();
    downedWith += b["level"]["paid"]["countShotDown"].get<int>();
  }
  std::printf("Map_1 driven, seeds 1-3: downed %d without a gun, %d with the first weapon stage\n",
              downedWithout, downedWith);
  EXPECT_GT(downedWith, downedWithout + 1) << "the gun downs the sentries as well";
}

// A car standing in front of a trooper nest downs troopers with its gun and none without.
TEST(EnemiesRun, AStandingCarsGunDownsTheTroopersInFrontOfIt) {
  const std::string content = TrooperNest("enemies_nest_gun");
  std::vector<Drive> without, with;
  for (int seed = 1; seed <= 3; ++seed) {
    const std::vector<std::string> args = {"--content", content,  "--seconds",
                                           "30",        "--seed", std::to_string(seed)};
    without.push_back(Start("Map_1", "nogun" + std::to_string(seed), {}, args));
    with.push_back(Start("Map_1", "gun" + std::to_string(seed), {{"Car_1weapon", 1}}, args));
  }
  int downedWithout = 0, downedWith = 0;
  for (int i = 0; i < 3; ++i) {
    json a = Finish(without[i]), b = Finish(with[i]);
    ASSERT_TRUE(a.is_object() && b.is_object());
    EXPECT_NEAR(b["car"]["x"].get<double>(), 612, 2) << "the car stood";
    downedWithout += a["level"]["countShotDown"].get<int>();
    downedWith += b["level"]["countShotDown"].get<int>();
  }
  std::printf(
      "Map_1's trooper nest over seeds 1-3: downed %d without a gun, %d with the first weapon stage\n",
      downedWithout, downedWith);
  EXPECT_EQ(downedWithout, 0) << "a standing car reaches no one";
  EXPECT_GE(downedWith, 3) << "the gun downs a trooper in each run";
}

TEST(EnemiesRun, TroopersKillTheDriverOfAStandingCarAndTheLevelPaysOnce) {
  const std::string content = TrooperNest("enemies_nest");
  // The brake held once the opening shot has given way to the HUD: the car stands under fire.
  std::string script = test::TempPath("enemies_brake.txt");
  std::ofstream(script) << "6 down Brake\n";
  Drive d = Start("Map_1", "nest", {},
                  {"--content", content, "--seconds", "100", "--seed", "2", "--input", script});
  json rep = Finish(d);
  ASSERT_TRUE(rep.is_object());
  const json& level = rep["level"];
  EXPECT_EQ(level["message"], "You have died") << "driver health " << level["driverHealth"];
  EXPECT_EQ(level["resultShown"], true);
  EXPECT_EQ(level["driverDead"], true);
  EXPECT_LE(level["driverHealth"].get<int>(), 0);
  EXPECT_EQ(level["finishTime"], nullptr);
  EXPECT_NEAR(rep["car"]["x"].get<double>(), 612, 2) << "the car stood";
  ASSERT_TRUE(level["paid"].is_object());
  const int paid =
      8 * level["paid"]["countShotDown"].get<int>() + level["paid"]["countDamagedPart"].get<int>();
  EXPECT_EQ(level["earned"], paid);
  EXPECT_EQ(Coins(rep), paid) << "one payout";
  EXPECT_FALSE(rep["store"].contains("maps")) << "the map is not completed";
  int finishes = 0;
  for (auto& call : rep["host"]) finishes += call.size() == 4 && call[2] == "finish";
  EXPECT_EQ(finishes, 1);
}

}  // namespace
