// Every shipped level driven by the autopilot through its obstacles and towers, through the real binary:
// the run report's world section shows what the drive broke, and a seeded run repeats exactly.

#include <gtest/gtest.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/store/store.h"
#include "run_binary.h"

using nlohmann::json;

namespace {

// Drive writes a save holding the car's stages, lets the autopilot play the scene in the real
// binary and returns the parsed JSON report. One test does this for each listed map and checks how
// the level ended and what was broken; the other drives one map twice and compares the reports.
struct WorldRun {
  const char* scene;
  // Stages the car brings (engine, transmission, fuel, stabs), as a player reaching the level has them.
  int engine, transmission, fuel, stabs;
  // Frame time the run may take.
  int seconds;
};
// GoogleTest finds this by argument-dependent lookup and prints the scene name for a parameter
// instead of its raw bytes.
void PrintTo(const WorldRun& c, std::ostream* os) { *os << c.scene; }

json Drive(const WorldRun& c, const std::string& tag) {
  std::string save = test::TempPath(std::string("world_") + c.scene + tag + ".db");
  std::string report = test::TempPath(std::string("world_") + c.scene + tag + ".json");
  std::remove(save.c_str());
  {
    // The inner scope destroys the store before the child process opens the same file.
    platform::Store store(save);
    store.SetInt("Car_1engine", c.engine);
    store.SetInt("Car_1transmission", c.transmission);
    store.SetInt("Car_1fuel", c.fuel);
    store.SetInt("Car_1stabs", c.stabs);
    store.Save();
  }
  // Passing --save here keeps StartScrapdrive from adding an empty save of its own.
  auto r = test::RunScrapdrive({"--headless", "--scene", c.scene, "--autopilot", "--seconds",
                                std::to_string(c.seconds), "--seed", "11", "--save", save, "--host", "none",
                                "--report", report});
  // ASSERT_ macros need a void function, so a failed run is only recorded here and the report is
  // still parsed.
  EXPECT_EQ(r.status, 0) << r.err;
  return json::parse(test::Slurp(report));
}

class WorldRunTest : public ::testing::TestWithParam<WorldRun> {};

TEST_P(WorldRunTest, TheAutopilotDrivesThroughTheWorldToTheFinish) {
  const WorldRun& c = GetParam();
  json rep = Drive(c, "");
  EXPECT_EQ(rep["level"]["message"], "Completed!") << c.scene << " ended at x = " << rep["car"]["x"];
  const json& world = rep["world"];
  // Stops here if the section is absent, since the lookups below need an object.
  ASSERT_TRUE(world.is_object()) << rep.dump(1);
  int obstacles = world["obstacles"]["total"], broken = world["obstacles"]["broken"];
  int towers = world["towers"]["total"], collapsed = world["towers"]["collapsed"];
  // Doubling avoids integer division: of 7 obstacles, 4 broken pass (8 > 7) and 3 fail (6 < 7). A
  // total of 0 fails too, so each map needs at least one obstacle and one tower.
  EXPECT_GT(broken * 2, obstacles) << "most obstacles broken: " << world.dump();
  EXPECT_GT(collapsed * 2, towers) << world.dump();
  EXPECT_GT(world["piecesSwitchedOff"].get<int>(), 0) << "the clean-up switched off what lay far behind";
  EXPECT_EQ(world["pool"].size(), 7u) << "six blood effects and the troopers' bullet";
  EXPECT_TRUE(world["pool"].contains("Bullet"));
  for (const char* key : {"zombiesAlive", "screams", "bulletsActive"})
    EXPECT_TRUE(world[key].is_number()) << key;
  // The run's peaks, where the report has them.
  const json& perf = rep["perf"];
  if (perf.contains("maxAwakeBodies")) {
    EXPECT_LE(perf["maxAwakeBodies"].get<int>(), 600);
  }
  std::cout << c.scene << ": " << world.dump() << " perf " << perf.dump() << "\n";
}

// Values follow the field order: Map_2 has engine 2, transmission 3, fuel 8, stabs 2 and 200
// seconds. The lambda makes the scene the test's suffix, so scenes must be unique here.
INSTANTIATE_TEST_SUITE_P(
    Maps, WorldRunTest,
    ::testing::Values(WorldRun{"Map_1", 0, 0, 0, 0, 150}, WorldRun{"Map_2", 2, 3, 8, 2, 200},
                      WorldRun{"Map_3", 4, 5, 8, 4, 200}, WorldRun{"Map_4", 4, 4, 4, 4, 250},
                      WorldRun{"Map_5", 4, 4, 4, 4, 250}, WorldRun{"Map_6", 4, 4, 4, 4, 250}),
    [](const ::testing::TestParamInfo<WorldRun>& info) { return std::string(info.param.scene); });

TEST(WorldRunRepeat, TheSameSeedGivesTheSameReportTwice) {
  const WorldRun c{"Map_2", 2, 3, 8, 2, 60};
  json a = Drive(c, "_a"), b = Drive(c, "_b");
  for (json* r : {&a, &b}) {
    // Equality covers every remaining key, so these entries are dropped from both reports.
    r->erase("realTime");
    (*r)["perf"].erase("frameMs");
    (*r)["perf"].erase("physicsMs");
  }
  EXPECT_GT(a["world"]["obstacles"]["broken"].get<int>(), 0) << "the first minute breaks something";
  EXPECT_EQ(a["world"], b["world"]);
  EXPECT_EQ(a["car"], b["car"]);
  EXPECT_EQ(a, b);
}

}  // namespace
