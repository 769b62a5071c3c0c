// The engine sound of the player's car on the real runtime: start-up timing, the idle pitch against the
// car's real body speed, the fall of the pitch once the gas is released, slow motion.
#include <gtest/gtest.h>

#include <string>

#include "audio_fixture.h"
#include "game/progress/garage.h"

namespace {

using game::CarSound;
using game::SoundsManager;
using platform::SoundSource;
using platform::Time;

class CarSoundTest : public test::AudioTest {
 protected:
  /// The shipped manager, a car body and its engine sound, first activation done.
  CarSound* MakeEngine(const platform::Curve& designerCurve = {}) {
    PlaceManager();
    car = MakeCarBody();
    SoundsManager::CreateCarSound(*car);
    CarSound::car = car;
    CarSound* engine = car->object().children().at(0)->Get<CarSound>();
    engine->soundSet.startEngine = test::Clip("start", 3);
    engine->soundSet.idleEngine = test::Clip("idle", 1);
    engine->soundSet.blippingTime = 0.7f;
    engine->curvePitch = designerCurve;
    Frames(1);
    return engine;
  }
  /// Sets the car moving at `speed` along x and runs one frame.
  void DriveAt(float speed) {
    car->SetVelocity({speed, 0});
    Frames(1);
    ASSERT_NEAR(car->velocity().Length(), speed, 1e-3f);
  }

  platform::RigidBody* car = nullptr;
};

TEST_F(CarSoundTest, StartEnginePlaysTheStartSoundThenTheIdleLoopAtHalfItsLength) {
  CarSound* engine = MakeEngine();
  EXPECT_EQ(CarSound::inst.get(), engine);
  engine->StartRoutine(engine->StartEngine());
  ASSERT_TRUE(engine->startSound);
  EXPECT_EQ(engine->startSound->clip->Name(), "start");
  EXPECT_EQ(engine->startSound->priority, CarSound::kStartPriority);
  EXPECT_TRUE(engine->startSound->isPlaying());
  EXPECT_EQ(engine->startSound->object().parent(), &car->object()) << "attached to the car";

  // A 3 s start clip: the idle loop begins 1.5 s of game time later.
  const double started = Time::now;
  while (Time::now - started < 1.5 - 0.02) {
    rt->Frame(test::kFrame);
    ASSERT_FALSE(engine->source->isPlaying()) << Time::now - started;
  }
  Frames(2);
  EXPECT_TRUE(engine->source->isPlaying());
  EXPECT_EQ(engine->source->clip->Name(), "idle");
  EXPECT_TRUE(engine->source->loop);
  EXPECT_TRUE(engine->startSound) << "the start sound plays on";
  Frames(static_cast<int>(2.1f / test::kFrame));
  EXPECT_FALSE(engine->startSound) << "gone at 3.5 s, as every one-shot";
  EXPECT_TRUE(engine->source->isPlaying());
}

TEST_F(CarSoundTest, SlowMotionIdlePitchIsAThirdOfTheCurveAtTheBodysSpeed) {
  Time::scale = 0.125f;
  Time::fixedStep = 0.0025f;
  struct Case {
    float speed;
    float pitch;
  };
  {
    SCOPED_TRACE("empty designer curve: (0, 1) and (111, 3) added");
    CarSound* engine = MakeEngine();
    for (Case c : {Case{0, 1.0f / 3}, Case{111, 1.0f}, Case{150, 1.0f}}) {
      SCOPED_TRACE(c.speed);
      DriveAt(c.speed);
      EXPECT_NEAR(engine->source->pitch, c.pitch, 1e-5f);
    }
    EXPECT_EQ(engine->curvePitch.KeyCount(), 2);
    platform::Destroy(&car->object());
    Frames(1);
  }
  {
    SCOPED_TRACE("a designer key at 111 is kept");
    CarSound* engine = MakeEngine(platform::Curve({{0, 1.2f}, {55.5f, 1.5f}, {111, 2.4f}}));
    for (Case c : {Case{0, 0.4f}, Case{55.5f, 0.5f}, Case{111, 0.8f}}) {
      SCOPED_TRACE(c.speed);
      DriveAt(c.speed);
      EXPECT_NEAR(engine->source->pitch, c.pitch, 1e-5f);
    }
    EXPECT_EQ(engine->curvePitch.KeyCount(), 3);
  }
}

TEST_F(CarSoundTest, ReleasedGasLetsThePitchSinkByAStepPerFrameToOne) {
  CarSound* engine = MakeEngine();
  DriveAt(30);  // the speed plays no part while the gas is up
  engine->source->pitch = 1.02f;
  Frames(1);
  EXPECT_NEAR(engine->source->pitch, 0.97f, 1e-6f);
  Frames(1);
  EXPECT_EQ(engine->source->pitch, 1.0f);
  Frames(5);
  EXPECT_EQ(engine->source->pitch, 1.0f);

  engine->source->pitch = 1.5f;
  Frames(5);
  EXPECT_NEAR(engine->source->pitch, 1.25f, 1e-5f);
  Frames(7);  // at most one step may land just below 1, and the frame after sets 1
  EXPECT_EQ(engine->source->pitch, 1.0f);
}

}  // namespace
