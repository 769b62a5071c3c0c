// The level session on a real runtime: result texts and payout, the headline cases, pause, resume and
// restart, and the host reports.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "game/level/level_report.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "level_fixture.h"
#include "platform/core/input.h"
#include "platform/core/log.h"

namespace {

using game::UI;
using platform::Time;
using Events = std::vector<std::pair<std::string, std::string>>;

// Leaves extraBuild unset, so the scenes here hold no car and the report's car and driver fields
// stay null. The level is ended by calling UI directly.
class LevelSessionTest : public test::LevelTest {
 protected:
  // Reads the five result lines in the order the expected vector lists them. The headline is left
  // out because it is checked separately.
  std::vector<std::string> ResultTexts() {
    return {TextOf("Canvas/Result/Downed"), TextOf("Canvas/Result/CoinsByDowned"),
            TextOf("Canvas/Result/Damages"), TextOf("Canvas/Result/CoinsByDamage"),
            TextOf("Canvas/Result/Earned")};
  }
};

struct PayoutCase {
  const char* name;
  bool inscriptionCar;
  // Expected payout for 3 downed and 7 damaged: 3 * 8 + 7 = 31 for the garage car, and a tenth of
  // that, 3.1 cut to 3, for the inscription car.
  int earned;
};

TEST_F(LevelSessionTest, FinishPaysEightPerDownedEnemyAndOnePerDamagedPartInOneSave) {
  for (PayoutCase c : {PayoutCase{"garage car", false, 31}, PayoutCase{"inscription car", true, 3}}) {
    SCOPED_TRACE(c.name);
    store().DeleteAll();  // a fresh save
    NewProcess();
    game::SetCurrentCoins(100);
    // Index 0 picks a garage car; an index equal to countCars() stands for the inscription car.
    game::Garage::SetIndexCurrentCar(c.inscriptionCar ? game::Garage::countCars() : 0);
    StartLevel(false);
    // The counters can be set only after StartLevel, because ui() refers to the UI object of the
    // loaded scene.
    ui().countShotDown = 3;
    ui().countDamagedPart = 7;
    Frame();
    EXPECT_EQ(TextOf("Canvas/HUD/Coins"), std::to_string(c.earned))
        << "the HUD counts the coins earned so far";

    UI::MapCompleted();
    // The two partial amounts, 3 * 8 = 24 and 7 * 1 = 7, read the same for both cars; the cut to a
    // tenth shows only in the earned line.
    EXPECT_EQ(ResultTexts(), (std::vector<std::string>{"Downed enemies 3", "- 24", "Damages has done ", "- 7",
                                                       "Earned - " + std::to_string(c.earned)}));
    EXPECT_EQ(TextOf("Canvas/Result/Message"), "Completed!");
    EXPECT_TRUE(Find("Canvas/Result")->activeSelf());
    EXPECT_FALSE(Find("Canvas/HUD")->activeSelf());
    // No frame runs between MapCompleted and this line, so Time::now is still the moment the
    // result was taken.
    const platform::Json result = {{"time", Time::now},       {"message", "Completed!"}, {"earned", c.earned},
                                   {"driverHealth", nullptr}, {"bulletHits", nullptr},   {"carX", nullptr},
                                   {"carY", nullptr}};
    // The report is compared as a whole object, so a key added to DumpLevel or dropped from it
    // fails here until this list is updated.
    EXPECT_EQ(game::DumpLevel(), (platform::Json{{"countShotDown", 3},
                                                 {"countDamagedPart", 7},
                                                 {"resultShown", true},
                                                 {"message", "Completed!"},
                                                 {"earned", c.earned},
                                                 {"finishTime", nullptr},
                                                 {"flips", nullptr},
                                                 {"paid", {{"countShotDown", 3}, {"countDamagedPart", 7}}},
                                                 {"flips", nullptr},
                                                 {"driverHealth", nullptr},
                                                 {"driverDead", nullptr},
                                                 {"bulletHits", nullptr},
                                                 {"result", result},
                                                 {"parked", nullptr},
                                                 {"longestStand", 0.0},
                                                 {"longestStandX", nullptr}}))
        << "completed by call, without the car crossing the finish";

    // Both the coins and the completed map are on disk: a kill now loses neither.
    ReopenStore();
    NewProcess();
    // The starting 100 coins are kept and the payout is added: 131 for the garage car, 103 for the
    // inscription car.
    EXPECT_EQ(game::CurrentCoins(), 100 + c.earned);
    EXPECT_TRUE(game::Maps::GetCompleted(0));
    EXPECT_FALSE(game::Maps::GetCompleted(1));
  }
}

// The inscription car's tenth is rounded down, also where the rest is five or more.
TEST_F(LevelSessionTest, TheInscriptionCarsTenthIsRoundedDown) {
  struct Case {
    int downed, damaged, earned;
  };
  // The full sums are 9, 14, 29 and 40. Rounding to nearest would turn 9 into 1 and 29 into 3,
  // while 40 checks that an exact tenth loses nothing.
  const Case cases[] = {{1, 1, 0}, {1, 6, 1}, {3, 5, 2}, {5, 0, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.downed << " downed, " << c.damaged << " damaged");
    store().DeleteAll();
    NewProcess();
    // Starting from zero makes the balance equal the payout, so the same number checks both the
    // report and the coins.
    game::SetCurrentCoins(0);
    game::Garage::SetIndexCurrentCar(game::Garage::countCars());
    StartLevel(false);
    ui().countShotDown = c.downed;
    ui().countDamagedPart = c.damaged;
    UI::MapCompleted();
    EXPECT_EQ(game::DumpLevel()["earned"], c.earned);
    EXPECT_EQ(game::CurrentCoins(), c.earned);
  }
}

TEST_F(LevelSessionTest, TheResultPaysOnceWhateverEndsTheLevelNext) {
  struct Case {
    const char* name;
    std::vector<void (*)()> steps;
    const char* message;
    // True only where the completion comes first; after a death, a later MapCompleted must not
    // mark the map.
    bool mapCompleted;
  };
  const Case cases[] = {
      // The result shown is final: whatever comes after it leaves the headline and the map as they were.
      {"death after the result", {&UI::MapCompleted, &UI::GameOver}, "Completed!", true},
      // The finish's delayed completion after the dead driver's car rolled over the line.
      {"death before the completion", {&UI::GameOver, &UI::MapCompleted}, "You have died", false},
      {"empty tank", {&UI::ShowLevelComplete}, "", false},
      {"empty tank, then death", {&UI::ShowLevelComplete, &UI::GameOver}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store().DeleteAll();  // a fresh save
    NewProcess();
    // The call log lives for the whole test, so without a new mark the second case would also
    // count the first case's "finish".
    MarkCalls();
    StartLevel(false);
    // One downed and two damaged give 8 + 2 = 10 coins; a second payout would leave 20.
    ui().countShotDown = 1;
    ui().countDamagedPart = 2;
    // The steps run back to back with no frame between them, so the first ending has to block the
    // second at once.
    for (auto step : c.steps) step();
    Frame();
    EXPECT_EQ(TextOf("Canvas/Result/Message"), c.message);
    EXPECT_EQ(game::CurrentCoins(), 10);
    EXPECT_EQ(TextOf("Canvas/HUD/Coins"), "10");
    EXPECT_EQ(TextOf("Canvas/Result/Earned"), "Earned - 10");
    EXPECT_EQ(game::Maps::GetCompleted(0), c.mapCompleted);
    int finishes = 0;
    for (auto& e : GameEvents()) finishes += e.first == "finish";
    EXPECT_EQ(finishes, 1);
  }
}

TEST_F(LevelSessionTest, PauseNearlyFreezesTimeAndResumeAndRestartRestoreIt) {
  StartLevel(false);
  std::vector<std::string> log;
  // The sink captures the local log by reference, so it is removed right after Pause, before that
  // vector can go away.
  int sink = platform::Log::AddSink([&](platform::LogLevel, std::string_view l) { log.emplace_back(l); });
  ui().Pause();
  platform::Log::RemoveSink(sink);
  EXPECT_EQ(Time::scale, 0.001f);
  EXPECT_EQ(Time::fixedStep, 0.000001f);
  EXPECT_TRUE(Find("Canvas/Pause")->activeSelf());
  EXPECT_EQ(CallsOf("ShowInterstitial"), 1);
  EXPECT_NE(std::find(log.begin(), log.end(), "ShowInterstitial"), log.end());

  // Paused, a waiting routine crawls on: 0.1 s of real time is 0.0001 s of game time.
  double before = Time::now;
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_NEAR(Time::now - before, 0.0001, 1e-6);

  ui().Resume();
  EXPECT_EQ(Time::scale, 1.0f);
  EXPECT_EQ(Time::fixedStep, 0.02f);
  EXPECT_FALSE(Find("Canvas/Pause")->activeSelf());

  // Pausing again makes Restart begin from slowed time, so it has to restore the scale and the
  // fixed step itself, before the reload.
  ui().Pause();
  // This pointer is used only up to Restart. The reload builds a new UI, which is why later checks
  // fetch it through ui() again.
  UI* first = &ui();
  first->countShotDown = 4;
  first->Restart();
  EXPECT_EQ(Time::scale, 1.0f);
  EXPECT_EQ(Time::fixedStep, 0.02f);
  Frame();  // the reload happens at the end of the frame
  Frame();
  EXPECT_EQ(runtime_->scene().name(), "Map_1");
  EXPECT_NE(UI::ui.get(), nullptr);
  EXPECT_EQ(ui().countShotDown, 0) << "a restart starts the level afresh";
  EXPECT_FALSE(Find("Canvas/Pause")->activeSelf());
  // The last "start" still carries "1": the follow setting made by StartLevel(false) outlives the
  // reload. The interstitial is absent because GameEvents keeps only "OnGameAction" calls.
  EXPECT_EQ(
      GameEvents(),
      (Events{
          {"start", "1"}, {"pause", ""}, {"resume", ""}, {"pause", ""}, {"restart", ""}, {"start", "1"}}));
}

TEST_F(LevelSessionTest, TheRKeyRestartsTheLevel) {
  StartLevel(false);
  ui().countDamagedPart = 5;
  // The key is queued before the frame that reads it. That frame restarts the level, and the
  // second one runs the new level's start, which sends the final "start".
  platform::Keyboard::QueueDown(platform::Key::R);
  Frame();
  platform::Keyboard::QueueUp(platform::Key::R);
  Frame();
  EXPECT_EQ(runtime_->scene().name(), "Map_1");
  EXPECT_EQ(ui().countDamagedPart, 0);
  EXPECT_EQ(GameEvents(), (Events{{"start", "1"}, {"restart", ""}, {"start", "1"}}));
}

TEST_F(LevelSessionTest, StartSkipAndHudReports) {
  // With the opening shot: skip offer up, HUD hidden, "start" "0"; the player skips.
  StartLevel(true);
  EXPECT_TRUE(Find("Canvas/Skip")->activeSelf());
  EXPECT_FALSE(Find("Canvas/HUD")->activeSelf());
  ui().Skip();
  EXPECT_FALSE(Find("Canvas/Skip")->activeSelf());
  EXPECT_TRUE(Find("Canvas/HUD")->activeSelf());
  UI::ShowHud();
  UI::ShowHud();
  UI::ShowLevelComplete();
  // Skip reports "1" and ShowHud reports "0". Both ShowHud calls are reported although the HUD is
  // already up.
  EXPECT_EQ(GameEvents(),
            (Events{{"start", "0"}, {"skip", "1"}, {"skip", "0"}, {"skip", "0"}, {"finish", ""}}));

  // Without it: HUD at once, "start" "1". Every call went to "OnGameAction" with three strings.
  MarkCalls();
  StartLevel(false);
  EXPECT_FALSE(Find("Canvas/Skip")->activeSelf());
  EXPECT_TRUE(Find("Canvas/HUD")->activeSelf());
  EXPECT_FALSE(Find("Canvas/Result")->activeSelf());
  // Counts host calls of any method, so starting without the opening shot makes exactly one. The
  // assert also guards the index on the next line.
  ASSERT_EQ(calls_.Calls().size(), mark_ + 1);
  EXPECT_EQ(calls_.Calls()[mark_], (platform::HostCall{"OnGameAction", {"game", "start", "1"}}));
}

TEST_F(LevelSessionTest, NoLevelReportOutsideALevel) {
  EXPECT_TRUE(game::DumpLevel().is_null());
  StartLevel(false);
  EXPECT_FALSE(game::DumpLevel()["resultShown"].get<bool>());
  // The fixture builds nothing for "Garage", so no level UI exists there and the previous level's
  // report must not linger.
  runtime_->LoadSceneNow("Garage");
  EXPECT_TRUE(game::DumpLevel().is_null());
}

}  // namespace
