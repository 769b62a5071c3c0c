// The game's own first level driven by the autopilot, through the real binary.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/store/store.h"
#include "run_binary.h"

using nlohmann::json;

// Runs one drive and checks it through four outputs of the same process: the report's level state,
// the printed summary, the stored values and the calls made to the host. Later checks build on
// earlier ones, since the expected summary text is put together from the report's own figures.
TEST(LevelRun, AutopilotReachesTheFinishOfMap1FromAFreshSave) {
  std::string save = test::TempPath("map1.db"), report = test::TempPath("map1.json");
  std::remove(save.c_str());
  // As ./dev play drives it without a display.
  auto r = test::RunScrapdrive({"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "120", "--save",
                                save, "--host", "none", "--summary", "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = json::parse(test::Slurp(report));
  EXPECT_EQ(rep["level"]["resultShown"], true);
  EXPECT_EQ(rep["level"]["message"], "Completed!");
  // Without a finish this field is null, and converting null to a double would throw, so the test
  // stops here instead.
  ASSERT_TRUE(rep["level"]["finishTime"].is_number());
  const double finish = rep["level"]["finishTime"];
  EXPECT_GT(finish, 10.0);
  EXPECT_LT(finish, rep["gameTime"].get<double>() - 0.8) << "the map completes 0.8 s after the finish";
  EXPECT_EQ(rep["level"]["flips"], 0) << "the car stayed on its wheels";

  // The summary is a few plain lines with the report's figures; the report itself is not printed.
  char expected[512];
  const double fps = rep["frames"].get<double>() / rep["realTime"].get<double>();
  // The text ends just before the speed, which is checked apart with a tolerance; the other
  // figures must match to the printed digit.
  std::snprintf(expected, sizeof expected,
                "Map_1: finish reached at %.2f s of game time\nfuel left: %.1f\ncoins earned: %d\n"
                "%d frames in %.1f s of wall time: ",
                finish, rep["car"]["fuelAmount"].get<double>(), rep["level"]["earned"].get<int>(),
                rep["frames"].get<int>(), rep["realTime"].get<double>());
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(r.out.rfind(expected, 0), 0u) << r.out;
  // Three line ends lie in the expected prefix and the fourth closes the speed line, so any extra
  // output fails here.
  EXPECT_EQ(test::CountLines(r.out), 4) << r.out;
  EXPECT_NE(r.out.find(" frames per second\n"), std::string::npos) << r.out;
  // stod reads the number right after the prefix and stops at the following words. The tolerance
  // is 1 % plus 1: at 600 frames per second the printed value may be 7 off.
  EXPECT_NEAR(std::stod(r.out.substr(std::strlen(expected))), fps, fps * 0.01 + 1) << r.out;
  // Map 0 completed and the car that drove it recorded.
  std::string maps = rep["store"]["maps"]["string"];
  EXPECT_EQ(maps.rfind("0*True*True;", 0), 0u) << maps;
  // The outer parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(rep["store"]["curCar"], (json{{"int", 0}}));
  EXPECT_GT(rep["car"]["x"].get<double>(), 600.0);

  // The host heard the start first and the finish once; with no host activity every call left one line.
  const json& host = rep["host"];
  // Indexing an empty const array is undefined in this JSON library, so the first call is read
  // only after this check.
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
  // The prefix holds a no-break space (U+00A0); a plain space would match no line and leave the
  // count at 0.
  for (auto& line : rep["log"]) errorLines += line.get<std::string>().rfind("callSdk\u00a0error:", 0) == 0;
  EXPECT_EQ(errorLines, static_cast<int>(host.size()));
}

TEST(LevelRun, AnEmptyTankOnAStandingCarEndsTheLevelOnce) {
  // Gas and brake held together: the car stands while the engine burns its tank dry.
  std::string save = test::TempPath("tank.db"), report = test::TempPath("tank.json");
  std::string script = test::TempPath("tank_input.txt"), hostLog = test::TempPath("tank_host.jsonl");
  std::remove(save.c_str());
  // A log left by an earlier run could satisfy the search for the call at the end of the test.
  std::remove(hostLog.c_str());
  // Neither key is released in the script, so both pedals stay down for the whole run.
  std::ofstream(script) << "0.1 key-down G\n0.1 key-down B\n";
  auto r = test::RunScrapdrive({"--headless", "--scene", "Map_1", "--seconds", "90", "--input", script,
                                "--save", save, "--host", "log:" + hostLog, "--report", report, "--summary"});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = json::parse(test::Slurp(report));
  EXPECT_EQ(rep["level"]["resultShown"], true);
  EXPECT_EQ(rep["level"]["message"], "Out of fuel") << "the headline the level's panel holds";
  EXPECT_EQ(rep["level"]["finishTime"], nullptr);
  // 90.00 is the length of the run asked for, not the moment the level ended.
  EXPECT_EQ(
      r.out.rfind("Map_1: finish not reached in 90.00 s of game time (the level ended)\nfuel left: 0.0\n", 0),
      0u)
      << r.out;
  EXPECT_LE(rep["car"]["fuelAmount"].get<double>(), 0.0);
  EXPECT_LT(std::abs(rep["car"]["x"].get<double>()), 5.0);
  int interstitials = 0, finishes = 0;
  for (auto& call : rep["host"]) {
    // Compares the whole call, so only one with this name and no arguments counts.
    interstitials += call == json::array({"ShowInterstitial"});
    // The size is tested first because indexing past the end of a non-const JSON array would grow
    // it with nulls.
    finishes += call.size() == 4 && call[2] == "finish";
  }
  EXPECT_EQ(interstitials, 1);
  EXPECT_EQ(finishes, 1);
  EXPECT_NE(std::find(rep["log"].begin(), rep["log"].end(), "ShowInterstitial"), rep["log"].end());
  EXPECT_FALSE(rep["store"].contains("maps")) << "the map is not completed";
  // The log host heard the same call.
  EXPECT_NE(test::Slurp(hostLog).find("ShowInterstitial"), std::string::npos);
}

// Two one-second runs differ only in the stored stages, so a difference in the car's values comes
// from them. The values are compared by direction, not by amount.
TEST(LevelRun, StoredStagesShowInTheCarsValues) {
  auto carAfterOneSecond = [](const std::vector<std::pair<std::string, int>>& stages,
                              const std::string& tag) {
    std::string save = test::TempPath("stages_" + tag + ".db"),
                report = test::TempPath("stages_" + tag + ".json");
    std::remove(save.c_str());
    {
      // The inner scope closes the store before the game opens the same file.
      platform::Store store(save);
      for (auto& [key, stage] : stages) store.SetInt(key, stage);
      store.Save();
    }
    auto r = test::RunScrapdrive(
        {"--headless", "--scene", "Map_1", "--seconds", "1", "--save", save, "--report", report});
    // EXPECT is used because ASSERT returns without a value, which a lambda returning JSON cannot
    // do.
    EXPECT_EQ(r.status, 0) << r.err;
    return json::parse(test::Slurp(report))["car"];
  };
  json base = carAfterOneSecond({}, "base");
  json up = carAfterOneSecond(
      {{"Car_1engine", 2}, {"Car_1transmission", 3}, {"Car_1fuel", 4}, {"Car_1stabs", 2}, {"Car_1wheels", 3}},
      "up");
  EXPECT_EQ(base["name"], "Car_1(Clone)");
  EXPECT_EQ(up["stages"]["engine"], 2);
  EXPECT_EQ(up["stages"]["transmission"], 3);
  EXPECT_EQ(up["stages"]["fuel"], 4);
  EXPECT_EQ(up["stages"]["stabs"], 2);
  EXPECT_EQ(up["stages"]["wheels"], 3);
  EXPECT_GT(up["acceleration"].get<double>(), base["acceleration"].get<double>());
  // A faster car has the lower number: -12 is less than -10.
  EXPECT_LT(up["maxSpeed"].get<double>(), base["maxSpeed"].get<double>());  // forward is negative
  EXPECT_GT(up["fuelAmount"].get<double>(), base["fuelAmount"].get<double>());
  EXPECT_GT(up["suspensionFrequency"].get<double>(), base["suspensionFrequency"].get<double>());
  EXPECT_GT(up["wheelRadius"].get<double>(), base["wheelRadius"].get<double>());
}

// A save from a game with more maps than this one (a newer version, a modded build) keeps the entries
// this game does not know when a drive completes a map.
TEST(LevelRun, ASaveKeepsTheMapEntriesBeyondThisGamesCount) {
  std::string save = test::TempPath("map1_tail.db"), report = test::TempPath("map1_tail.json");
  std::remove(save.c_str());
  std::string maps = "0*True*False;";
  for (int i = 1; i < 12; ++i) maps += std::to_string(100 + i) + "*False*True;";
  {
    platform::Store store(save);
    store.SetString("maps", maps);
    store.Save();
  }
  auto r = test::RunScrapdrive({"--headless", "--scene", "Map_1", "--autopilot", "--seconds", "120", "--save",
                                save, "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = json::parse(test::Slurp(report));
  ASSERT_EQ(rep["level"]["message"], "Completed!");
  const std::string after = rep["store"]["maps"]["string"];
  EXPECT_EQ(after.rfind("0*True*True;", 0), 0u) << after;
  // The game knows six maps: the six entries after them stand as they were.
  const std::size_t tail = maps.find("106*");
  ASSERT_NE(tail, std::string::npos);
  ASSERT_GE(after.size(), maps.size() - tail);
  EXPECT_EQ(after.substr(after.size() - (maps.size() - tail)), maps.substr(tail)) << after;
}
