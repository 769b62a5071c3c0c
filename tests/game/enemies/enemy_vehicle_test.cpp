// The shipped enemy vehicle in a real world: its motor ramp, the slope term, its body mass from the
// player's car, and its engine pitch at normal speed and in slow motion.

#include "game/enemies/enemy_vehicle.h"

#include <cmath>
#include <string>

#include "game/audio/sounds_manager.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "tests/game/level_run_fixture.h"

namespace test {
namespace {

using platform::SceneObject;
using platform::Vec2;

class EnemyVehicleTest : public LevelRunFixture {
 protected:
  void TearDown() override {
    platform::Time::scale = 1;
    platform::Time::fixedStep = 0.02f;
    LevelRunFixture::TearDown();
  }
  /// A flat ground strip, tagged as ground.
  void Ground() {
    auto g = std::make_unique<SceneObject>("Ground");
    g->tag = "GROUND";
    g->Add<platform::ChainCollider>()->SetPoints({{-100, 0}, {400, 0}});
    runtime_->AddToScene(std::move(g));
  }
  /// The shipped vehicle on the ground at x, with the drive law's constructor defaults (the template
  /// sets a lower top speed for the levels), before its first step.
  game::EnemyVehicle* PlaceVehicle(float x = 0) {
    SceneObject* o = platform::Instantiate(content_->Template("EnemyVehicle"), Vec2{x, 1.0f}, 0.0f);
    auto* v = o->Get<game::EnemyVehicle>();
    const game::EnemyVehicle defaults;
    v->maxSpeed = defaults.maxSpeed;
    v->acceleration = defaults.acceleration;
    v->maxBackSpeed = defaults.maxBackSpeed;
    v->gravity = defaults.gravity;
    v->angleCar = defaults.angleCar;
    return v;
  }
  /// Frames of one fixed step each (0.02 s at time scale 1); the physics step count they ran.
  int Steps(int n) {
    int steps = 0;
    for (int i = 0; i < n; ++i) {
      const double before = platform::Time::fixedNow;
      runtime_->Frame(platform::Time::fixedStep / platform::Time::scale);
      steps += static_cast<int>(std::lround((platform::Time::fixedNow - before) / platform::Time::fixedStep));
    }
    return steps;
  }
  static float Motor(const game::EnemyVehicle& v) { return v.wheelJoints[0]->motor().motorSpeed; }
};

TEST_F(EnemyVehicleTest, TheMotorsSpeedUpBy1500PerSecondToTheTopSpeed) {
  Ground();
  game::EnemyVehicle* v = PlaceVehicle();
  ASSERT_EQ(Steps(1), 1);
  ASSERT_EQ(v->wheelJoints.size(), 2u);
  for (auto& j : v->wheelJoints) EXPECT_FLOAT_EQ(j->motor().motorSpeed, -30);
  EXPECT_EQ(v->joint.get(), v->wheelJoints[0].get());
  ASSERT_EQ(Steps(165), 165);
  EXPECT_NEAR(Motor(*v), -4980, 0.05f);
  Steps(1);
  EXPECT_FLOAT_EQ(Motor(*v), -5000);
  Steps(50);
  EXPECT_FLOAT_EQ(Motor(*v), -5000) << "it stays at the top speed";
  // The authored torque is kept, and the vehicle drives +x.
  EXPECT_GT(v->wheelJoints[0]->motor().maxMotorTorque, 0);
  EXPECT_GT(v->transform().position().x, 1);
}

TEST_F(EnemyVehicleTest, ATiltSlowsTheRampByTheSlopeTerm) {
  Ground();
  game::EnemyVehicle* v = PlaceVehicle();
  v->angleCar = 10;
  Steps(50);  // one second
  const float perSecond = 1500 - 9.8f * 3.1415927f * (10.0f / 180) * 80;
  EXPECT_NEAR(perSecond, 1363, 0.5f);
  EXPECT_NEAR(Motor(*v), -perSecond, 0.1f);
}

TEST_F(EnemyVehicleTest, ItsBodyWeighsAThirdOfTheCarInWholeKilograms) {
  Ground();
  for (float chassis : {0.0f, 91.0f}) {  // 0: as shipped
    SCOPED_TRACE(testing::Message() << "chassis " << chassis);
    SceneObject* car = platform::Instantiate(content_->Template("Car_1"), Vec2{-30, 1.5f}, 0.0f);
    auto* c = car->Get<game::Car>();
    if (chassis > 0) c->corpus->SetMass(chassis);
    const int total = c->GetTotalMass();
    if (chassis > 0) {
      EXPECT_EQ(total, 101);
    }
    game::EnemyVehicle* v = PlaceVehicle();
    Steps(1);
    EXPECT_FLOAT_EQ(v->corpus->mass(), static_cast<float>(total / 3));
    if (chassis > 0) {
      EXPECT_FLOAT_EQ(v->corpus->mass(), 33);
    }
    platform::Destroy(car);
    platform::Destroy(&v->object());
    Steps(1);
  }
}

// The trooper riding a vehicle stands on it without weighing on it: his trigger area, attached to the
// vehicle's body, must not lift its centre of mass and tip it over on the first climb.
TEST_F(EnemyVehicleTest, ItsRiderLeavesItsCentreOfMassAlone) {
  Ground();
  platform::Instantiate(content_->Template("Car_1"), Vec2{-30, 1.5f}, 0.0f);
  SceneObject* o = platform::Instantiate(content_->Template("EnemyVehicle_Trooper"), Vec2{0, 1.0f}, 0.0f);
  auto* v = o->Get<game::EnemyVehicle>();
  Steps(1);
  const platform::Vec2 withRider = v->corpus->centerOfMass();
  const float mass = v->corpus->mass();
  platform::Transform* rider = o->transform().Find("Seat/Trooper");
  ASSERT_NE(rider, nullptr);
  platform::Destroy(&rider->object());
  Steps(1);
  EXPECT_NEAR(v->corpus->centerOfMass().x, withRider.x, 1e-3f);
  EXPECT_NEAR(v->corpus->centerOfMass().y, withRider.y, 1e-3f);
  EXPECT_FLOAT_EQ(v->corpus->mass(), mass);
}

class EnemyVehicleSoundTest : public EnemyVehicleTest {
 protected:
  void SetUp() override {
    EnemyVehicleTest::SetUp();
    game::SoundsManager::SetEnabled(true);
    platform::Instantiate(content_->Template("SoundsManager"));
  }
};

// With an empty designer curve the pitch runs from 1 at rest to 2 at the top speed; slow motion
// divides it by 3.
TEST_F(EnemyVehicleSoundTest, TheEnginePitchFollowsTheMotorAndDropsInSlowMotion) {
  Ground();
  game::EnemyVehicle* v = PlaceVehicle();
  ASSERT_TRUE(v->pitchCurve.Empty()) << "the shipped curve leaves the keys to the vehicle";
  Steps(1);
  ASSERT_TRUE(v->source) << "no engine loop";
  EXPECT_TRUE(v->source->loop);
  EXPECT_EQ(v->source->clip, v->engineSound);
  struct Case {
    float motor, scale, pitch;
  };
  for (Case c :
       {Case{0, 1, 1}, Case{-5000, 1, 2}, Case{0, 0.125f, 1.0f / 3}, Case{-5000, 0.125f, 2.0f / 3}}) {
    platform::Time::scale = c.scale;
    EXPECT_NEAR(v->PitchAt(c.motor), c.pitch, 1e-4f) << c.motor << " at " << c.scale;
  }
  platform::Time::scale = 1;
  Steps(200);
  EXPECT_NEAR(v->source->pitch, 2, 1e-4f);
  platform::Time::scale = 0.125f;
  platform::Time::fixedStep = 0.0025f;
  Steps(1);
  EXPECT_NEAR(v->source->pitch, 2.0f / 3, 1e-4f) << "the vehicle's own pitch, not the holder's slow law";
}

TEST_F(EnemyVehicleSoundTest, WithoutWheelJointsNothingDrivesAndThePitchIsLeftAlone) {
  Ground();
  game::EnemyVehicle* v = PlaceVehicle();
  for (auto* j : v->object().FindAllInChildren<platform::WheelJoint>()) j->SetEnabled(false);
  Steps(10);
  EXPECT_TRUE(v->wheelJoints.empty());
  EXPECT_FALSE(v->joint);
  ASSERT_TRUE(v->source);
  const float pitch = v->source->pitch;
  platform::Time::scale = 0.125f;
  platform::Time::fixedStep = 0.0025f;
  Steps(10);
  EXPECT_EQ(v->source->pitch, pitch);
}

}  // namespace
}  // namespace test
