// One scripted run through the whole loop from an empty save, by real clicks: consent, title, garage,
// a purchase paid with the host's reward, a level driven by the autopilot, back to the garage, a map bought.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/store/store.h"
#include "run_binary.h"

using nlohmann::json;

TEST(GameLoop, FromAnEmptySaveThroughTheGarageAndALevelAndBack) {
  std::string save = test::TempPath("loop.db"), report = test::TempPath("loop.json");
  std::string script = test::TempPath("loop_input.txt");
  std::remove(save.c_str());
  std::ofstream(script) << "0.5 click Canvas/Main/Yes          # the consent question\n"
                           "1.0 click Canvas/YesPanel/Close\n"
                           "1.5 click Canvas/Play               # the title\n"
                           "5.0 host Garage OnReward 1          # a rewarded video, as the host sends it\n"
                           "5.5 click Canvas/UpgradePanel/BtnEngine\n"
                           "6.0 click Canvas/BtnStart           # Map_1, driven by the autopilot\n"
                           "80 click Canvas/Result/Panel/Garage\n"
                           "84 click Canvas/BtnMaps\n"
                           "84.5 click Canvas/MapPanel/Pages/Page_1/Map_2\n";
  auto r = test::RunScrapdrive({"--headless", "--autopilot", "--seconds", "86", "--input", script, "--save",
                                save, "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = json::parse(test::Slurp(report));
  EXPECT_EQ(rep["scene"], "Garage");
  const json& store = rep["store"];
  EXPECT_EQ(store["result_gdpr"], (json{{"int", 1}}));
  // The engine stage bought for the car on show, paid from the reward: 1500 - 50, then map 1 for 350;
  // on top, what Map_1 paid for the enemies downed on the way.
  EXPECT_EQ(store["Car_1engine"], (json{{"int", 1}}));
  EXPECT_GT(store["coins"]["int"].get<int>(), 450) << store["coins"];
  // Map_1 completed, Map_2 bought, every later map of the campaign still locked.
  const int countMaps = json::parse(
      test::Slurp(SCRAPDRIVE_SOURCE_DIR "/content/project.json"))["settings"]["progress"]["countMaps"];
  std::string maps = "0*True*True;0*True*False;";
  for (int i = 2; i < countMaps; ++i) maps += "0*False*False;";
  EXPECT_EQ(store["maps"], (json{{"string", maps}}));
  EXPECT_EQ(store["curMap"], (json{{"int", 1}}));
  EXPECT_EQ(store["curCar"], (json{{"int", 0}}));

  // The file says the same as the report.
  platform::Store file(save);
  for (auto& [key, value] : store.items()) {
    SCOPED_TRACE(key);
    if (value.contains("int"))
      EXPECT_EQ(file.GetInt(key, -12345), value["int"].get<int>());
    else
      EXPECT_EQ(file.GetString(key, "<absent>"), value["string"].get<std::string>());
  }
  EXPECT_EQ(file.Entries().size(), store.size());
}

TEST(GameLoop, TheGaragesButtonsNameWhatTheyAre) {
  // A script finds the upgrade buttons by their component, not by where they sit, and clicks one.
  std::string save = test::TempPath("buttons.db"), report = test::TempPath("buttons.json");
  std::remove(save.c_str());
  {
    platform::Store store(save);
    store.SetInt("coins", 1000);
    store.Save();
  }
  auto r = test::RunScrapdrive(
      {"--headless", "--scene", "Garage", "--frames", "240", "--save", save, "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = json::parse(test::Slurp(report));
  std::vector<std::string> upgrades;
  for (const json& b : rep["buttons"]) {
    ASSERT_TRUE(b["components"].is_array()) << b;
    const json& kinds = b["components"];
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), "Button"), kinds.end()) << b;
    if (std::find(kinds.begin(), kinds.end(), "BtnUpgradeCar") != kinds.end()) upgrades.push_back(b["path"]);
  }
  ASSERT_EQ(upgrades.size(), 7u) << rep["buttons"];
  // Where each button and text is on the default 1280 x 720 window, and what the camera frames.
  for (const json& b : rep["buttons"]) {
    ASSERT_EQ(b["rect"].size(), 4u) << b;
    EXPECT_GE(b["rect"][0].get<float>(), 0) << b;
    EXPECT_LE(b["rect"][0].get<float>() + b["rect"][2].get<float>(), 1281) << b;
    EXPECT_GT(b["rect"][2].get<float>(), 0) << b;
  }
  bool start = false;
  for (const json& t : rep["texts"]) start = start || (t["text"] == "Start" && t["rect"][3].get<float>() > 0);
  EXPECT_TRUE(start) << rep["texts"];
  EXPECT_FLOAT_EQ(rep["camera"]["orthographicSize"].get<float>(), 4.6f);
  EXPECT_FLOAT_EQ(rep["camera"]["y"].get<float>(), 1.2f);

  std::string script = test::TempPath("buttons_input.txt");
  std::ofstream(script) << "3.5 click " << upgrades[0] << "\n";
  r = test::RunScrapdrive({"--headless", "--scene", "Garage", "--frames", "240", "--input", script, "--save",
                           save, "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  rep = json::parse(test::Slurp(report));
  EXPECT_LT(rep["store"]["coins"]["int"].get<int>(), 1000) << "the click bought a stage of " << upgrades[0];
}

TEST(GameLoop, TheVideoButtonSaysSoWhenTheHostHasNoVideo) {
  // The default host off Android answers every call with an error; the file log host takes them.
  const struct {
    const char *lang, *host, *notice;  // notice: none while the host took the call
    double seconds;
  } cases[] = {
      {"en", "none", "No video for coins here", 1.5},
      {"ru", "none", "Здесь нет видео за монеты", 1.5},
      {"en", "none", nullptr, 4.5},  // the notice has gone again after three seconds
      {"en", "log", nullptr, 1.5},
  };
  const std::string script = test::TempPath("reward_input.txt"), report = test::TempPath("reward.json");
  std::ofstream(script) << "0.5 click Canvas/BtnReward\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.lang) + ", host " + c.host + ", " + std::to_string(c.seconds) + " s");
    const std::string host =
        c.host == std::string("log") ? "log:" + test::TempPath("reward_host.jsonl") : c.host;
    auto r =
        test::RunScrapdrive({"--headless", "--scene", "Garage", "--lang", c.lang, "--host", host, "--seconds",
                             std::to_string(c.seconds), "--input", script, "--report", report});
    ASSERT_EQ(r.status, 0) << r.err;
    json rep = json::parse(test::Slurp(report));
    EXPECT_EQ(rep["host"], (json{{"ShowRewardVideoAd"}}));
    std::string shown;
    for (const json& t : rep["texts"])
      if (t["path"] == "Canvas/Notice/Label") shown = t["text"];
    EXPECT_EQ(shown, c.notice ? c.notice : "");
  }
}
