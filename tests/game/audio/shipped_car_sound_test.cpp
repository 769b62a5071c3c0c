// The shipped sound content with the shipped cars on flat ground: each car gets the engine of its own
// set, the engine finds the car's tagged wheel joint and body, starts, and answers the pedal.
#include <gtest/gtest.h>

#include <string>

#include "audio_fixture.h"
#include "game/progress/garage.h"
#include "game/world/world_types.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite.h"
#include "platform/ui/widgets.h"
#include "sounds.h"

namespace {

using game::CarSound;
using game::SoundsManager;
using platform::SoundSource;
using platform::Time;

// Adds to the audio fixture what whole cars need to load and drive: sprites, the UI, vehicle and
// world types, the project's physics settings and a ground. The base SetUp runs first because it
// creates the content and runtime used here.
class ShippedCarSoundTest : public test::AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    std::string error;
    ASSERT_TRUE(sprites_.LoadFolder(SCRAPDRIVE_GENERATED_DIR "/art", &error)) << error;
    platform::RegisterUiTypes();
    game::RegisterVehicleTypes();
    game::RegisterWorldTypes();  // Car_3's saw
    physics.SetSettings(platform::ParsePhysicsSettings(content->project().physics));
    auto ground = std::make_unique<platform::SceneObject>("Ground");
    ground->tag = "GROUND";
    // The ground is level at y = 0 from x = -50 to 300, so a car placed at the origin has room to
    // accelerate.
    ground->Add<platform::ChainCollider>()->SetPoints({{-50, 0}, {0, 0}, {100, 0}, {300, 0}});
    rt->AddToScene(std::move(ground));
  }
  platform::SpriteCatalog sprites_;
};

TEST_F(ShippedCarSoundTest, EachCarSoundsItsOwnEngine) {
  PlaceManager();
  // One manager serves both cars in turn. Each pass destroys its car at the end, so the next
  // starts with no live engine sound.
  for (int index : {0, 1}) {
    const std::string name = "Car_" + std::to_string(index + 1), n = std::to_string(index + 1);
    SCOPED_TRACE(name);
    platform::SceneObject* root =
        platform::Instantiate(content->Template(name), platform::Vec2{0, 1.3f}, 0.0f);
    auto* car = root->Get<game::Car>();
    ASSERT_NE(car, nullptr);
    Frames(1);  // the car's first activation records it as the current car
    ASSERT_EQ(game::Garage::indexCurrentCar(), index);
    SoundsManager::CreateCarSound(*car);
    CarSound::car = car;
    Frames(60);  // settle on the ground

    auto* engine = root->FindInChildren<CarSound>();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->soundSet.name, name);
    EXPECT_EQ(engine->source->clip->Name(), "engine_idle_" + n);
    ASSERT_TRUE(engine->wheelJoint);
    EXPECT_EQ(engine->wheelJoint->object().tag, "CAR");
    EXPECT_EQ(engine->carBody.get(), root->Get<platform::RigidBody>());

    engine->StartRoutine(engine->StartEngine());
    const double started = Time::now;
    // The cap of 600 frames, 10 s of game time, makes a loop that never starts fail the next
    // assertion instead of hanging the test.
    for (int i = 0; i < 600 && !engine->source->isPlaying(); ++i) Frames(1);
    ASSERT_TRUE(engine->source->isPlaying());
    // The idle loop is due at half the start clip, so a 3 s clip gives 1.5 s. Time advances in
    // whole frames, hence the tolerance of one and a half frames, 25 ms.
    EXPECT_NEAR(Time::now - started, engine->soundSet.startEngine->Length() / 2, 1.5 * test::kFrame);
    EXPECT_EQ(engine->startSound->clip->Name(), "engine_start_" + n);

    game::InputController::gas = true;
    // With the wheels at rest the press's first frame yields only the push-off; the acceleration
    // sound follows a frame later, so the two are checked one frame apart.
    Frames(1);
    ASSERT_TRUE(engine->firstStart);
    EXPECT_EQ(engine->firstStart->clip->Name(), "engine_pushoff_" + n);
    Frames(1);
    ASSERT_TRUE(engine->gasOn);
    EXPECT_EQ(engine->gasOn->clip->Name(), "engine_accel_" + n);
    Frames(120);
    float speed = root->Get<platform::RigidBody>()->velocity().Length();
    EXPECT_GT(speed, 3.0f) << "the car drives";
    EXPECT_GT(engine->source->pitch, 1.0f);
    EXPECT_NEAR(engine->source->pitch, engine->curvePitch.Evaluate(speed), 1e-4f);

    // The gas flag is static and would outlive this car, so it is released before the next one is
    // placed.
    game::InputController::gas = false;
    platform::Destroy(root);
    Frames(1);
    EXPECT_FALSE(CarSound::inst) << "the engine sound goes with its car";
  }
}

// A held gas from rest: when the acceleration clip ends the idle loop takes over the engine's note at
// curvePitch(speed). The loop must come in where the clip leaves off, not drop back towards idle.
TEST_F(ShippedCarSoundTest, TheLoopTakesOverTheNoteWhereTheAccelerationClipEnds) {
  PlaceManager();
  // Car_3 is included here although the fixture sets up two garage cars, as nothing below checks
  // the garage index.
  for (int index : {0, 1, 2}) {
    const std::string name = "Car_" + std::to_string(index + 1);
    SCOPED_TRACE(name);
    platform::SceneObject* root =
        platform::Instantiate(content->Template(name), platform::Vec2{0, 1.3f}, 0.0f);
    auto* car = root->Get<game::Car>();
    ASSERT_NE(car, nullptr);
    Frames(1);
    SoundsManager::CreateCarSound(*car);
    CarSound::car = car;
    Frames(60);
    auto* engine = root->FindInChildren<CarSound>();
    ASSERT_NE(engine, nullptr);
    engine->StartRoutine(engine->StartEngine());
    for (int i = 0; i < 600 && !engine->source->isPlaying(); ++i) Frames(1);
    ASSERT_TRUE(engine->source->isPlaying());

    game::InputController::gas = true;
    for (int i = 0; i < 10 && !engine->gasOn; ++i) Frames(1);
    ASSERT_TRUE(engine->gasOn);
    // A separate reference keeps hold of this sound whatever the engine later does with gasOn. The
    // holder outlasts its clip for a while, so isPlaying() can still be asked in the frame the
    // clip ends.
    const platform::Ref<SoundSource> accel = engine->gasOn;
    const double clipLength = accel->clip->Length();
    for (int i = 0; i < 600 && accel->isPlaying(); ++i) Frames(1);
    ASSERT_FALSE(accel->isPlaying());
    const float speed = root->Get<platform::RigidBody>()->velocity().Length();
    const double clipEnd = soundgen::AccelerationRpmRatio(clipLength);
    const double loop = engine->source->pitch;
    EXPECT_NEAR(loop, engine->curvePitch.Evaluate(speed), 1e-4);
    // Both values are ratios to the idle note, so their quotient is 1 for a seamless handover. The
    // 0.1 allows ten percent either way: a clip ending at 2.0 accepts a loop pitch from 1.8 to
    // 2.2.
    EXPECT_NEAR(loop / clipEnd, 1.0, 0.1)
        << "speed " << speed << " m/s, loop at " << loop << ", clip ends at " << clipEnd;

    game::InputController::gas = false;
    platform::Destroy(root);
    Frames(1);
  }
}

}  // namespace
