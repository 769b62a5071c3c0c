// The camera director over a run: priorities of the six virtual cameras and the controller's blend
// times through the opening shot, skip, flight, the finish and a cinematic view, and the HUD shown
// near the end of a blend.
#include <gtest/gtest.h>

#include "level_fixture.h"

namespace {

using game::BehaviorCamera;
using platform::Time;

class CameraDirectorTest : public test::LevelTest {};

TEST_F(CameraDirectorTest, OpeningShotHoldsTheEnemyCameraFor2point8Seconds) {
  StartLevel(true);
  EXPECT_EQ(Cam("Enemy").priority(), 12);
  EXPECT_EQ(game::LevelManager::cvcb.get(), &Cam("Main"));
  EXPECT_EQ(Cam("Finish").follow.get(), Find("Finish")) << "the finish camera looks at the finish line";
  RunGameSeconds(2.7);
  EXPECT_EQ(Cam("Enemy").priority(), 12);
  EXPECT_FALSE(Find("Canvas/HUD")->activeSelf());
  RunGameSeconds(0.15);
  EXPECT_EQ(Cam("Enemy").priority(), 9);
  EXPECT_FLOAT_EQ(Blend(), 1.9f);

  // The view blends back to the main camera; near the blend's end the HUD comes up ("skip" "0").
  Frame();
  ASSERT_TRUE(BehaviorCamera::cBrain->isBlending());
  EXPECT_EQ(BehaviorCamera::cBrain->liveCamera(), &Cam("Main"));
  int shown = 0;
  while (BehaviorCamera::cBrain->isBlending()) {
    bool hudBefore = Find("Canvas/HUD")->activeSelf();
    float at = BehaviorCamera::cBrain->blendElapsed();
    Frame();
    if (!hudBefore && Find("Canvas/HUD")->activeSelf()) {
      ++shown;
      EXPECT_GT(platform::CameraController::EaseInOut(BehaviorCamera::cBrain->blendElapsed()), 0.9f);
      EXPECT_LT(at, 1.0f);
    }
  }
  EXPECT_EQ(shown, 1);
  EXPECT_FALSE(Find("Canvas/Skip")->activeSelf());
  int skips = 0;
  for (auto& e : GameEvents()) skips += e == std::pair<std::string, std::string>{"skip", "0"};
  EXPECT_GE(skips, 1);
}

TEST_F(CameraDirectorTest, SkipEndsTheOpeningAndTheRoutineRepeatsItLater) {
  StartLevel(true);
  RunGameSeconds(1);
  game::UI::ui->Skip();
  EXPECT_EQ(Cam("Enemy").priority(), 9);
  EXPECT_FLOAT_EQ(Blend(), 1.9f);
  Cam("Enemy").SetPriority(4);
  RunGameSeconds(2);
  EXPECT_EQ(Cam("Enemy").priority(), 9) << "the opening routine runs on and sets 9 again";
}

TEST_F(CameraDirectorTest, WithoutTheOpeningShotTheEnemyCameraKeepsItsScenePriority) {
  StartLevel(false);
  RunGameSeconds(3.5);
  EXPECT_EQ(Cam("Enemy").priority(), 7);
  EXPECT_EQ(BehaviorCamera::cBrain->liveCamera(), &Cam("Main"));
}

TEST_F(CameraDirectorTest, FlightFinishAndTriggerViews) {
  StartLevel(false);
  float blend = Blend();
  BehaviorCamera::StartFly();
  EXPECT_EQ(Cam("Fly").priority(), 11);
  BehaviorCamera::StopFly();
  EXPECT_EQ(Cam("Fly").priority(), 8);
  EXPECT_FLOAT_EQ(Blend(), blend) << "no enemy down: landing keeps the blend time";

  // A cinematic view: 18 with a short blend and slow motion; afterwards 5 and 1.9 s.
  BehaviorCamera::StartTriggerGroupFollow(*Find("Finish"));
  EXPECT_EQ(Cam("Trigger").priority(), 18);
  EXPECT_FLOAT_EQ(Blend(), 0.38f);
  EXPECT_EQ(Time::scale, 0.125f);
  EXPECT_EQ(Time::fixedStep, 0.0025f);
  ASSERT_EQ(director().targetTriggerGroup->members.size(), 2u);
  EXPECT_EQ(director().targetTriggerGroup->members[1].radius, 30);
  BehaviorCamera::SetSizeTargets();
  for (auto& m : director().targetTriggerGroup->members) EXPECT_EQ(m.radius, 10);
  BehaviorCamera::StopTriggerGroupFollow();
  EXPECT_EQ(Cam("Trigger").priority(), 5);
  EXPECT_FLOAT_EQ(Blend(), 1.9f);

  // Once an enemy is down, every landing sets 0.58 s, overriding a blend set before.
  game::UI::ui->countShotDown = 1;
  BehaviorCamera::StopFly();
  EXPECT_FLOAT_EQ(Blend(), 0.58f);

  BehaviorCamera::Finish();
  EXPECT_EQ(Cam("Finish").priority(), 18);
  Frame();
  EXPECT_EQ(BehaviorCamera::cBrain->liveCamera(), &Cam("Finish"));
}

}  // namespace
