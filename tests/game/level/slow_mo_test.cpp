// Slow motion on a real runtime: the factor on both time values, the period's length in game time, a
// second call, and pause and resume around it.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "game/level/slow_mo_manager.h"
#include "platform/core/class_state.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace {

using game::SlowMoManager;
using platform::Time;

class SlowMoTest : public ::testing::Test {
 protected:
  SlowMoTest() { platform::ClassState::ResetAll(); }

  SlowMoManager* AddManager() {
    auto object = std::make_unique<platform::SceneObject>("SlowMo");
    SlowMoManager* manager = object->Add<SlowMoManager>();
    rt->AddToScene(std::move(object));
    rt->Frame(1.0f / 60);  // its first activation
    return manager;
  }
  /// Runs frames of 1/60 s of real time until the time scale is back at 1 (at most 10 s of real time);
  /// returns the game time that passed.
  double RunUntilNormal() {
    double start = Time::now;
    for (int i = 0; i < 600 && Time::scale < 1; ++i) rt->Frame(1.0f / 60);
    EXPECT_EQ(Time::scale, 1.0f);
    return Time::now - start;
  }

  std::unique_ptr<platform::Runtime> rt = std::make_unique<platform::Runtime>();
};

TEST_F(SlowMoTest, AnEighthOfBothTimeValuesForAShortGameTime) {
  AddManager();
  EXPECT_EQ(SlowMoManager::normalTime, 1.0f);
  EXPECT_EQ(SlowMoManager::normalDeltaTime, 0.02f);
  std::set<int> lengths;  // in milliseconds of game time
  for (int seed = 1; seed <= 12; ++seed) {
    platform::Random::Seed(seed);
    SlowMoManager::StartSlowMo();
    EXPECT_EQ(Time::scale, 0.125f);
    EXPECT_EQ(Time::fixedStep, 0.0025f);
    double realStart = Time::realNow;
    double gameTime = RunUntilNormal();
    // The wait ends in the first frame past it: one frame of 1/480 s of game time late at most.
    EXPECT_GE(gameTime, 0.18 - 1e-6);
    EXPECT_LE(gameTime, 0.38 + 1.0 / 480 + 1e-6);
    // An eighth of the speed: 1.44 to 3.04 s of real time.
    EXPECT_GE(Time::realNow - realStart, 1.44 - 1e-3);
    EXPECT_LE(Time::realNow - realStart, 3.04 + 1.0 / 60 + 1e-3);
    EXPECT_EQ(Time::fixedStep, 0.02f);
    lengths.insert(static_cast<int>(gameTime * 1000));
  }
  EXPECT_GT(lengths.size(), 3u) << "the length is drawn, not fixed";
}

TEST_F(SlowMoTest, ASecondCallDuringAPeriodIsIgnored) {
  AddManager();
  platform::Random::Seed(3);
  SlowMoManager::StartSlowMo();
  SlowMoManager::StartSlowMo();
  EXPECT_EQ(Time::scale, 0.125f);
  EXPECT_EQ(Time::fixedStep, 0.0025f);
  double first = RunUntilNormal();

  // The same seed alone gives the same length: the second call started no period of its own.
  platform::Random::Seed(3);
  SlowMoManager::StartSlowMo();
  EXPECT_NEAR(RunUntilNormal(), first, 1.0 / 480 + 1e-6);
}

TEST_F(SlowMoTest, ResumeDuringAPeriodAndPauseBeforeOne) {
  AddManager();
  SlowMoManager::StartSlowMo();
  for (int i = 0; i < 10; ++i) rt->Frame(1.0f / 60);
  // The HUD's resume writes normal speed at once; the period's end writes it again later.
  Time::scale = 1;
  Time::fixedStep = 0.02f;
  for (int i = 0; i < 60; ++i) rt->Frame(1.0f / 60);
  EXPECT_EQ(Time::scale, 1.0f);
  EXPECT_EQ(Time::fixedStep, 0.02f);

  // Paused: slow motion does not start.
  Time::scale = 0.001f;
  Time::fixedStep = 0.000001f;
  SlowMoManager::StartSlowMo();
  EXPECT_EQ(Time::scale, 0.001f);
  EXPECT_EQ(Time::fixedStep, 0.000001f);
}

TEST_F(SlowMoTest, PauseDuringAPeriodStretchesItsEnd) {
  AddManager();
  SlowMoManager::StartSlowMo();
  rt->Frame(1.0f / 60);
  Time::scale = 0.001f;
  Time::fixedStep = 0.000001f;
  // Ten seconds of real time are 0.01 s of game time: the period is still running.
  for (int i = 0; i < 600; ++i) rt->Frame(1.0f / 60);
  EXPECT_EQ(Time::scale, 0.001f);
}

TEST_F(SlowMoTest, TheFirstManagerOfTheProcessKeepsTheNormalValues) {
  AddManager();
  rt = nullptr;  // the next scene, with another step
  rt = std::make_unique<platform::Runtime>();
  Time::fixedStep = 0.01f;
  AddManager();
  EXPECT_EQ(SlowMoManager::normalDeltaTime, 0.02f);
  SlowMoManager::StartSlowMo();
  EXPECT_EQ(Time::fixedStep, 0.00125f);
  RunUntilNormal();
  EXPECT_EQ(Time::fixedStep, 0.02f);
}

TEST_F(SlowMoTest, WithoutAManagerTimeIsNotSlowed) {
  SlowMoManager::StartSlowMo();
  EXPECT_EQ(Time::scale, 1.0f);
  SlowMoManager* manager = AddManager();
  manager->object().SetActive(false);
  SlowMoManager::StartSlowMo();
  EXPECT_EQ(Time::scale, 1.0f);
  EXPECT_EQ(Time::fixedStep, 0.02f);
}

}  // namespace
