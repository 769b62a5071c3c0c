// The game's own first level driven by the autopilot, through the real binary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "run_binary.h"

using nlohmann::json;

TEST(LevelRun, AutopilotReachesTheFinishOfMap1FromAFreshSave) {
  std::string save = test::TempPath("map1.db"), report = test::TempPath("map1.json");
  std::remove(save.c_str());
  auto r = test::RunScrapdrive({"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "120", "--save", save,
                                "--host", "none", "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = json::parse(test::Slurp(report));
  EXPECT_EQ(rep["level"]["resultShown"], true);
  EXPECT_EQ(rep["level"]["message"], "Completed!");
  // Map 0 completed and the car that drove it recorded.
  std::string maps = rep["store"]["maps"]["string"];
  EXPECT_EQ(maps.rfind("0*True*True;", 0), 0u) << maps;
  EXPECT_EQ(rep["store"]["curCar"], (json{{"int", 0}}));
  EXPECT_GT(rep["car"]["x"].get<double>(), 600.0);

  // The host heard the start first and the finish once; with no host activity every call left one line.
  const json& host = rep["host"];
  ASSERT_FALSE(host.empty());
  EXPECT_EQ(host[0][0], "OnGameAction");
  EXPECT_EQ(host[0][2], "start");
  int finishes = 0;
  for (auto& call : host)
    if (call.size() == 4 && call[2] == "finish") {
      ++finishes;
      EXPECT_EQ(call[3], "");
    }
  EXPECT_EQ(finishes, 1);
  int errorLines = 0;
  for (auto& line : rep["log"]) errorLines += line.get<std::string>().rfind("callSdk\u00a0error:", 0) == 0;
  EXPECT_EQ(errorLines, static_cast<int>(host.size()));
}
