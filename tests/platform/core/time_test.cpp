/*
 * Checks how real frame time becomes scaled game time and fixed steps, by running frames of chosen
 * length and counting steps through a registered subsystem. Time left over after a step carries
 * into later frames, so step counts follow from accumulated time.
 */
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/core/time.h"

using platform::Time;

namespace {
struct StepCounter : platform::Subsystem {
  int steps = 0;
  void OnFixedStep() override { ++steps; }
};
}  // namespace

class TimeTest : public test::CoreTest {
 protected:
  void SetUp() override {
    rt.LoadSceneNow("Empty");
    rt.AddSubsystem(&counter);
  }
  // The runtime was given a pointer to this fixture's member, so it is unregistered before that
  // member is destroyed.
  void TearDown() override { rt.RemoveSubsystem(&counter); }
  StepCounter counter;
};

TEST_F(TimeTest, SixtyFramesRunFiftySteps) {
  Frames(60);
  EXPECT_EQ(counter.steps, 50);
  EXPECT_NEAR(Time::now, 1.0, 1e-5);
  EXPECT_NEAR(Time::fixedNow, 1.0, 1e-5);
}

TEST_F(TimeTest, PausedTimeRunsTinySteps) {
  Time::scale = 0.001f;
  Time::fixedStep = 0.000001f;
  for (int frame = 0; frame < 20; ++frame) {
    int before = counter.steps;
    rt.Frame(1.0f / 60.0f);
    int steps = counter.steps - before;
    // Each frame adds 1/60 * 0.001 s, about 16.67 steps of 0.000001 s; the carried remainder
    // decides between 16 and 17.
    EXPECT_TRUE(steps == 16 || steps == 17) << steps;
  }
}

TEST_F(TimeTest, OneFramesGameTimeIsCapped) {
  rt.Frame(1.0f);
  EXPECT_EQ(counter.steps, 16);  // 1/3 s of game time in steps of 0.02
  EXPECT_NEAR(Time::now, 1.0 / 3.0, 1e-6);
  EXPECT_FLOAT_EQ(Time::unscaledDelta, 1.0f);
  EXPECT_NEAR(Time::realNow, 1.0, 1e-9);
}

TEST_F(TimeTest, DeltaIsTheStepInsideStepsAndTheFrameOutside) {
  std::vector<float> seen;
  auto* p = MakeObject("P")->Add<test::Probe>();
  test::Probe::quiet = true;
  p->onFrame = [&](test::Probe&) { seen.push_back(Time::delta); };
  struct Watch : platform::Subsystem {
    std::vector<float>* out;
    // The minus sign tells step entries from frame entries in the shared list.
    void OnFixedStep() override { out->push_back(-Time::delta); }
  } watch;
  watch.out = &seen;
  rt.AddSubsystem(&watch);
  Time::scale = 0.5f;
  Frames(3);  // 3 * 1/120 s of game time: one step of 0.02 in the third frame
  rt.RemoveSubsystem(&watch);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_FLOAT_EQ(seen[0], 1.0f / 120.0f);
  // Two frames reach only 0.0167 s; the third reaches 0.025 s, and its step runs before its
  // OnFrame, hence index 2.
  EXPECT_FLOAT_EQ(seen[2], -0.02f);
  EXPECT_FLOAT_EQ(seen[3], 1.0f / 120.0f);
}
