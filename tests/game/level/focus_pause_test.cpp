// A level pauses when its window loses the focus: the pause panel and the pause's time, without a word
// to the host; and how that pause meets a running slow-motion period, beside the player's own pause.
#include <gtest/gtest.h>

#include "game/level/slow_mo_manager.h"
#include "level_fixture.h"
#include "platform/core/device.h"

namespace {

using game::SlowMoManager;
using platform::Device;
using platform::Time;

class FocusPauseTest : public test::LevelTest {
 protected:
  void TearDown() override {
    Device::focused = true;
    LevelTest::TearDown();
  }
  bool Paused() { return Find("Canvas/Pause")->activeSelf(); }
};

TEST_F(FocusPauseTest, LosingTheFocusPausesWithoutTellingTheHost) {
  StartLevel(false);
  RunGameSeconds(0.5);
  MarkCalls();
  Device::focused = false;
  Frame();
  EXPECT_TRUE(Paused());
  EXPECT_TRUE(ui().focusPaused());
  EXPECT_EQ(Time::scale, game::UI::kPauseTimeScale);
  EXPECT_EQ(Time::fixedStep, game::UI::kPauseFixedStep);
  // The focus coming back leaves the level paused until the player resumes it.
  Device::focused = true;
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_TRUE(Paused());
  ui().Resume();
  EXPECT_FALSE(Paused());
  EXPECT_EQ(Time::scale, 1.0f);
  EXPECT_EQ(Time::fixedStep, game::UI::kNormalFixedStep);
  EXPECT_TRUE(GameEvents().empty()) << "neither \"pause\" nor \"resume\" for a window switch";
  EXPECT_EQ(CallsOf("ShowInterstitial"), 0);

  // The player's own pause still reports, and a focus loss under it changes nothing.
  ui().Pause();
  Device::focused = false;
  Frame();
  EXPECT_FALSE(ui().focusPaused());
  ui().Resume();
  ASSERT_EQ(GameEvents().size(), 2u);
  EXPECT_EQ(GameEvents()[0].first, "pause");
  EXPECT_EQ(GameEvents()[1].first, "resume");
  // Unfocused after the player's resume: the next frame pauses again, quietly.
  Frame();
  EXPECT_TRUE(ui().focusPaused());
  EXPECT_EQ(GameEvents().size(), 2u);
}

TEST_F(FocusPauseTest, AFinishedLevelDoesNotPause) {
  StartLevel(false);
  game::UI::ShowLevelComplete();
  Device::focused = false;
  Frame();
  EXPECT_FALSE(Paused());
  EXPECT_EQ(Time::scale, 1.0f);
}

// A slow-motion period running when the focus goes: its wait crawls on at the pause's time scale, and
// when it ends under the panel the level stays paused (the player's pause, by contrast, lets normal
// speed return behind its panel). Resuming gives normal speed at once.
TEST_F(FocusPauseTest, ASlowMotionPeriodEndingUnderAFocusPauseLeavesTheLevelPaused) {
  for (bool byFocus : {true, false}) {
    SCOPED_TRACE(byFocus ? "focus pause" : "player's pause");
    StartLevel(false);
    SlowMoManager::StartSlowMo();
    ASSERT_LT(Time::scale, 1.0f);
    Frame();
    if (byFocus)
      Device::focused = false;
    else
      ui().Pause();
    Frame();
    ASSERT_TRUE(Paused());
    // The longest period is 0.38 s of game time; at the pause's scale that is over six minutes of frames.
    RunGameSeconds(0.4);
    EXPECT_TRUE(Paused());
    if (byFocus) {
      EXPECT_EQ(Time::scale, game::UI::kPauseTimeScale);
      EXPECT_EQ(Time::fixedStep, game::UI::kPauseFixedStep);
    } else {
      EXPECT_EQ(Time::scale, SlowMoManager::normalTime);
    }
    Device::focused = true;
    ui().Resume();
    Frame();
    EXPECT_EQ(Time::scale, 1.0f);
    EXPECT_EQ(Time::fixedStep, game::UI::kNormalFixedStep);
  }
}

}  // namespace
