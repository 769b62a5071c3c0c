// The engine sound of the player's car on the real runtime, with a real Car driven by the gas flag:
// start-up timing and blips, the idle pitch against the body's speed, the push-off and acceleration
// sounds of a press, slow motion, and the launcher area that starts the engine.
#include <gtest/gtest.h>

#include <string>

#include "audio_fixture.h"
#include "game/progress/garage.h"
#include "game/vehicle/effects.h"
#include "platform/render/particles.h"

namespace {

using game::CarSound;
using game::SoundsManager;
using platform::SoundSource;
using platform::Time;

class CarSoundTest : public test::AudioTest {
 protected:
  /// The shipped manager, a car and its engine sound, first activation done. With `tagged` false no
  /// object of the car carries the tag "CAR".
  CarSound* MakeEngine(const platform::Curve& designerCurve = {}, bool tagged = true) {
    PlaceManager();
    car = MakeCar();
    if (!tagged)
      car->object().VisitTree(true, [](platform::SceneObject& o) {
        o.tag = "Untagged";
        return true;
      });
    // What the car does at its first activation.
    SoundsManager::CreateCarSound(*car);
    CarSound::car = car;
    CarSound* engine = car->object().children().back()->Get<CarSound>();
    EXPECT_NE(engine, nullptr);
    engine->soundSet.startEngine = test::Clip("start", 3);
    engine->soundSet.idleEngine = test::Clip("idle", 1);
    engine->soundSet.firstStart = test::Clip("pushoff", 1);
    engine->soundSet.acceleration = test::Clip("accel", 0.5f);
    engine->soundSet.blippingTime = 0.7f;
    engine->curvePitch = designerCurve;
    Frames(1);
    return engine;
  }
  /// Sets the car moving at `speed` along x and runs one frame.
  void DriveAt(float speed) {
    SetCarVelocity(*car, {speed, 0});
    Frames(1);
    ASSERT_NEAR(car->corpus->velocity().Length(), speed, 1e-3f);
  }
  /// The car's sound holders now playing `clipName`.
  int Playing(const std::string& clipName) {
    int n = 0;
    for (auto* s : car->object().FindAllInChildren<SoundSource>())
      n += s->clip && s->clip->Name() == clipName && s->isPlaying() && !s->object().destroyPending();
    return n;
  }
  float MotorSpeed() { return car->wheelJoints.at(0)->motor().motorSpeed; }

  game::Car* car = nullptr;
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

TEST_F(CarSoundTest, APressFromRestGivesThePushOffThenOneAccelerationSoundAndReleaseCutsBoth) {
  CarSound* engine = MakeEngine();
  game::InputController::gas = true;
  Frames(1);
  EXPECT_LT(MotorSpeed(), -1) << "the car drove its wheels in this frame already";
  ASSERT_TRUE(engine->firstStart) << "the motor was at rest when the frame began";
  EXPECT_EQ(engine->firstStart->clip->Name(), "pushoff");
  EXPECT_EQ(engine->firstStart->object().parent(), &car->object());
  EXPECT_EQ(Playing("pushoff"), 1);
  EXPECT_FALSE(engine->gasOn) << "nothing more in the push-off's frame";
  EXPECT_FALSE(engine->gas);

  Frames(1);
  ASSERT_TRUE(engine->gasOn);
  EXPECT_EQ(engine->gasOn->clip->Name(), "accel");
  EXPECT_TRUE(engine->gas);
  EXPECT_EQ(Playing("accel"), 1);

  // Held on: the acceleration clip (0.5 s) ends and its holder goes, but no second one comes.
  Frames(60);
  EXPECT_FALSE(engine->gasOn);
  EXPECT_TRUE(engine->gas);
  EXPECT_EQ(Playing("accel"), 0);
  EXPECT_EQ(car->object().FindAllInChildren<SoundSource>().size(), 2u) << "the idle source and the push-off";

  // Release while the push-off still plays: both cut off at once.
  game::InputController::gas = false;
  for (int i = 0; i < 300 && MotorSpeed() != 0; ++i) Frames(1);  // the wheels come to rest again
  ASSERT_EQ(MotorSpeed(), 0.0f);
  game::InputController::gas = true;
  Frames(1);
  ASSERT_TRUE(engine->firstStart);
  Frames(3);
  ASSERT_TRUE(engine->gasOn);
  platform::Ref<SoundSource> pushOff = engine->firstStart, accel = engine->gasOn;
  game::InputController::gas = false;
  Frames(1);
  EXPECT_FALSE(pushOff);
  EXPECT_FALSE(accel);
  EXPECT_FALSE(engine->gas);
}

TEST_F(CarSoundTest, NoPushOffWhileTheWheelsTurnOnLowFuelOrWithoutATaggedWheel) {
  struct Case {
    const char* what;
    float fuel;
    bool tagged;
    bool wheelsTurning;
    bool pushOff;
  };
  for (Case c : {Case{"at rest", 50, true, false, true}, Case{"fuel just above 1", 1.01f, true, false, true},
                 Case{"fuel 1", 1, true, false, false}, Case{"fuel 0.5", 0.5f, true, false, false},
                 Case{"wheels still turning", 50, true, true, false},
                 Case{"no wheel joint tagged CAR", 50, false, false, false}}) {
    SCOPED_TRACE(c.what);
    CarSound* engine = MakeEngine({}, c.tagged);
    if (c.wheelsTurning) {
      game::InputController::gas = true;
      Frames(3);  // -75 deg/s
      game::InputController::gas = false;
      Frames(1);  // coasting: -25 deg/s, and the press's sounds are cut
      ASSERT_LT(MotorSpeed(), -1);
    }
    EXPECT_EQ(static_cast<bool>(engine->wheelJoint), c.tagged);
    car->fuelAmount = c.fuel;
    game::InputController::gas = true;
    Frames(1);
    EXPECT_EQ(static_cast<bool>(engine->firstStart), c.pushOff);
    // Without a push-off the acceleration sound comes in the press's first frame, else in the next.
    EXPECT_EQ(static_cast<bool>(engine->gasOn), !c.pushOff);
    Frames(1);
    EXPECT_TRUE(engine->gasOn);
    game::InputController::gas = false;
    platform::Destroy(&car->object());
    Frames(1);
  }
}

TEST_F(CarSoundTest, GasPitchFollowsTheCurveAndSlowMotionLowersEverySound) {
  CarSound* engine = MakeEngine();
  Time::fixedStep = 0.005f;  // room for 111 units/s within Box2D's step limit
  game::InputController::gas = true;
  struct Case {
    float speed;
    float pitch;
  };
  // The empty designer curve seeded with (0, 1) and (111, 3), flat at both ends.
  for (Case c : {Case{0, 1}, Case{55.5f, 2}, Case{111, 3}, Case{140, 3}}) {
    SCOPED_TRACE(c.speed);
    DriveAt(c.speed);
    EXPECT_NEAR(engine->source->pitch, c.pitch, 1e-4f);
  }
  ASSERT_TRUE(engine->firstStart && engine->gasOn) << "pushed off from rest, then accelerating";

  // Slow motion: a third of the curve, and the press's sounds at 0.38 ...
  Time::scale = 0.125f;
  Time::fixedStep = 0.000625f;
  DriveAt(111);
  EXPECT_NEAR(engine->source->pitch, 1.0f, 1e-4f);
  EXPECT_FLOAT_EQ(engine->gasOn->pitch, 0.38f);
  // ... which stay there when normal speed returns, while the idle loop follows the curve again.
  Time::scale = 1;
  Time::fixedStep = 0.005f;
  DriveAt(111);
  EXPECT_NEAR(engine->source->pitch, 3.0f, 1e-4f);
  EXPECT_FLOAT_EQ(engine->gasOn->pitch, 0.38f);

  // A push-off sound in slow motion gets 0.38 too (a press from rest).
  game::InputController::gas = false;
  Frames(60);
  ASSERT_FALSE(engine->firstStart);
  SetCarVelocity(*car, {0, 0});
  Frames(1);
  ASSERT_EQ(MotorSpeed(), 0.0f);
  game::InputController::gas = true;
  Frames(1);
  ASSERT_TRUE(engine->firstStart);
  Time::scale = 0.125f;
  Frames(1);
  EXPECT_FLOAT_EQ(engine->firstStart->pitch, 0.38f);
}

TEST_F(CarSoundTest, BlipsComeAfterTheBlipTimeOncePerFrameForEighteenFrames) {
  CarSound* engine = MakeEngine();
  platform::SceneObject* exhaust = car->object().CreateChild("Exhaust");
  auto* puff = exhaust->Add<platform::ParticleEmitter>();
  puff->playOnAwake = false;
  puff->duration = 0.001f;  // each puff's emission ends within the frame after it
  puff->rateOverTime = 0;
  exhaust->Add<game::Silencer>()->startEngine = platform::Ref<platform::ParticleEmitter>(puff);

  engine->StartRoutine(engine->StartEngine());
  const double started = Time::now;
  int firstPuffFrame = -1, puffFrames = 0;
  for (int frame = 0; frame < 120; ++frame) {
    rt->Frame(test::kFrame);
    if (!puff->isEmitting()) continue;  // the puff was restarted in this frame
    if (firstPuffFrame < 0) {
      firstPuffFrame = frame;
      EXPECT_GE(Time::now - started, 0.7 - 1e-6);
      EXPECT_LT(Time::now - started, 0.7 + test::kFrame);
    }
    EXPECT_EQ(frame, firstPuffFrame + puffFrames) << "one puff in every frame";
    ++puffFrames;
  }
  EXPECT_EQ(puffFrames, CarSound::kBlipFrames);
}

TEST_F(CarSoundTest, TheLauncherStartsEachCarsEngineOnceAndClangsForThePreview) {
  CarSound* engine = MakeEngine();
  engine->soundSet.startEngine = platform::ClipCatalog::Find("engine_start_1");
  platform::SceneObject* launcher = rt->AddToScene(platform::CloneTree(content->Template("SoundLauncher")));
  launcher->transform().SetPosition(platform::Vec2{30, 0});
  auto* area = launcher->Get<game::SoundLauncher>();

  // The car drives in: its engine starts.
  car->object().transform().SetPosition(platform::Vec2{30, 0});
  Frames(3);
  EXPECT_EQ(area->car.get(), car);
  ASSERT_TRUE(engine->startSound);
  platform::Ref<SoundSource> firstStart = engine->startSound;
  EXPECT_EQ(firstStart->clip->Name(), "engine_start_1");

  // Out and in again: nothing new.
  car->object().transform().SetPosition(platform::Vec2{0, 0});
  Frames(3);
  car->object().transform().SetPosition(platform::Vec2{30, 0});
  Frames(3);
  EXPECT_TRUE(engine->startSound == firstStart);

  // Another car starts it again.
  game::Car* other = MakeCar("Car_2", {30, 0});
  Frames(3);
  EXPECT_EQ(area->car.get(), other);
  // The second car brought its own engine sound (the latest is the live one), and the launcher started it.
  CarSound* started = CarSound::inst.get();
  ASSERT_NE(started, nullptr);
  EXPECT_TRUE(started->startSound);
  EXPECT_FALSE(started->startSound == firstStart);

  // The garage preview's collider: a clang on the launcher, no engine start.
  EXPECT_TRUE(launcher->children().empty());
  platform::SceneObject* preview = MakeObject("Preview");
  preview->tag = "CAR_PREVIEW";
  preview->transform().SetPosition(platform::Vec2{30, 0});
  preview->Add<platform::RigidBody>()->SetGravityScale(0);
  preview->Add<platform::CircleCollider>()->SetRadius(0.5f);
  Frames(3);
  ASSERT_EQ(launcher->children().size(), 1u);
  auto* clang = launcher->children()[0]->Get<SoundSource>();
  EXPECT_EQ(clang->clip->Name(), "clang_1");
  EXPECT_TRUE(clang->isPlaying());
  EXPECT_EQ(area->car.get(), other);
}

}  // namespace
