// The driving law on a real Box2D world: gas, coasting, brake, slope, fuel, the empty-tank result, the
// flight test, and the car's mass, spawner and destroyer.

#include <cmath>
#include <limits>

#include "game/progress/garage.h"
#include "platform/core/input.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace test {
namespace {

using game::InputController;
using platform::Key;
using platform::Keyboard;

// Checks the car's driving rules by setting pedals, motor speeds, fuel or rotation, running frames
// and comparing with values worked out by hand. Forward motor speed is negative, and a frame lasts
// 1/60 s, so a rate of 1500 per second changes the motor by 25 a frame. Tests that write motor
// speeds run at least one frame first, because the car needs its first activation before its motor
// records can be used. The later tests cover mass, drag, spawning and removal, where destroyed
// objects need a frame to disappear.
class DrivingTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    Ground();
  }
  // Reads the car's own record for the first wheel, not the joint. at() throws if the car has no
  // motor records yet.
  float Motor(const FixtureCar& c) const { return c.car->wheelMotors.at(0).motorSpeed; }
};

TEST_F(DrivingTest, DefaultsAndOneSecondOfGasFromRest) {
  FixtureCar c = BuildCar({0, 1.0f});
  EXPECT_EQ(c.car->acceleration, 1500.0f);
  EXPECT_EQ(c.car->maxSpeed, -12000.0f);
  EXPECT_EQ(c.car->fuelAmount, 100.0f);
  InputController::gas = true;
  Frames(60);
  ASSERT_EQ(c.car->wheelMotors.size(), 2u);
  // One second at 1500 per second from rest, negative because forward is negative. The same second
  // burns 0.1 of fuel.
  EXPECT_NEAR(Motor(c), -1500.0f, 0.5f);
  EXPECT_NEAR(c.car->fuelAmount, 99.9f, 0.001f);
  // Every record is written to its joint with the authored torque.
  for (auto* j : c.joints) {
    EXPECT_EQ(j->motor().motorSpeed, Motor(c));
    EXPECT_EQ(j->motor().maxMotorTorque, 120.0f);
  }
  EXPECT_EQ(c.car->angleCar, 0.0f);
  EXPECT_GT(c.root->transform().position().x, 0.5f) << "the car drives towards +x";
}

TEST_F(DrivingTest, CoastingSlowsAtTheCoastRateAndClampsAtZero) {
  FixtureCar c = BuildCar({0, 1.0f});
  Frame();
  for (auto& m : c.car->wheelMotors) m.motorSpeed = -600;
  Frames(10);
  // Ten frames are a sixth of a second, so coasting takes off 500 and leaves -100. Two more frames
  // of 50 reach zero, and the rest of the loop below checks that the speed stays there.
  EXPECT_NEAR(Motor(c), -600.0f + 3000.0f * 10 / 60, 0.05f);
  for (int i = 0; i < 30; ++i) {
    Frame();
    EXPECT_LE(Motor(c), 0.0f) << "coasting never turns forward into reverse";
  }
  EXPECT_EQ(Motor(c), 0.0f);
  EXPECT_EQ(c.joints[1]->motor().motorSpeed, 0.0f);
}

TEST_F(DrivingTest, BrakeStopsAtZeroAndNeverReverses) {
  FixtureCar c = BuildCar({0, 1.0f});
  InputController::brake = true;
  Frames(5);
  EXPECT_EQ(Motor(c), 0.0f) << "braking a resting motor leaves it at rest";
  // A positive speed means rolling in reverse, so the brake has to pull downwards here.
  for (auto& m : c.car->wheelMotors) m.motorSpeed = 500;
  Frame();
  // Coasting (3000/s) and the brake (12000/s) both pull towards 0.
  EXPECT_NEAR(Motor(c), 500.0f - 15000.0f / 60, 0.05f);
  // The first frame leaves 250 and the next would take off another 250, so the remaining passes
  // watch for an overshoot below zero.
  for (int i = 0; i < 10; ++i) {
    Frame();
    EXPECT_GE(Motor(c), 0.0f);
  }
  EXPECT_EQ(Motor(c), 0.0f);
  // Forward: the brake alone (gas held would fight it), from -5000.
  InputController::brake = false;
  for (auto& m : c.car->wheelMotors) m.motorSpeed = -5000;
  // Calling Brake() directly leaves out the coasting a whole frame would add, so only 12000/60 =
  // 200 comes off and -4800 remains.
  c.car->Brake();
  EXPECT_NEAR(Motor(c), -5000.0f + 12000.0f / 60, 0.05f);
}

TEST_F(DrivingTest, GasFlagAndKeyGInOneFrameApplyTwice) {
  FixtureCar c = BuildCar({0, 1.0f});
  Frame();  // first activation
  InputController::gas = true;
  Keyboard::QueueDown(Key::G);
  Frame();
  // Flag and key each add 1500/60 = 25, giving -50, and each burns its own share of fuel. The two
  // inputs are not merged.
  EXPECT_NEAR(Motor(c), -2 * 1500.0f / 60, 0.01f);
  EXPECT_NEAR(c.car->fuelAmount, 100.0f - 2 * 0.1f / 60, 1e-5f);
  // The key release is only queued, so a frame has to run to process it.
  Keyboard::QueueUp(Key::G);
  InputController::gas = false;
  Frame();
}

TEST_F(DrivingTest, FuelBurnsByTheTimeScaleAsWellAsByGameTime) {
  // Two real seconds of gas at each scale. Game time shrinks with the scale and the burn rate shrinks
  // with it once more: slow motion at 0.125 burns 1/64 of the full-speed fuel per real second, not 1/8.
  FixtureCar c = BuildCar({0, 1.0f});
  Frame();  // first activation
  InputController::gas = true;
  for (float scale : {1.0f, 0.125f, 0.5f}) {
    SCOPED_TRACE(scale);
    platform::Time::scale = scale;
    // The physics step shrinks with the time scale, which keeps 50 steps per real second: at 0.125
    // a step is 0.0025 s of game time.
    platform::Time::fixedStep = 0.02f * scale;
    c.car->fuelAmount = 1;
    const double start = platform::Time::now;
    Frames(120);
    const double gameTime = platform::Time::now - start;
    EXPECT_NEAR(gameTime, 2.0 * scale, 1e-4);
    // At full speed, 2 s burn 0.2. At 0.125, game time is 0.25 s and the burn is 0.1 * 0.125 *
    // 0.25 = 0.003125, which is 0.2/64.
    EXPECT_NEAR(1 - c.car->fuelAmount, 0.1 * scale * gameTime, 1e-5);
  }
  InputController::gas = false;
}

TEST_F(DrivingTest, GasWithoutFuelBrakesAndRaisesTheDrag) {
  FixtureCar c = BuildCar({0, 1.0f});
  Frame();
  c.car->fuelAmount = 0;
  for (auto& m : c.car->wheelMotors) m.motorSpeed = -600;
  InputController::gas = true;
  Frame();
  // Only the brake's 200 comes off, leaving -400. Held gas keeps coasting out even with an empty
  // tank, otherwise the change would be 250.
  EXPECT_NEAR(Motor(c), -600.0f + 12000.0f / 60, 0.05f) << "gas acts as the brake";
  EXPECT_EQ(c.body->linearDrag(), 1.0f);
  EXPECT_EQ(c.car->fuelAmount, 0.0f);
}

TEST_F(DrivingTest, EmptyTankResultOnceTheCarRests) {
  FixtureCar c = BuildCar({0, 1.0f});
  Frame();
  c.body->SetVelocity({6, 0});
  c.car->fuelAmount = 0;
  bool sawRolling = false;
  for (int i = 0; i < 600; ++i) {
    // The flag is sampled before the frame so that the exact frame in which it flips can be told
    // apart, and the speed is checked against that frame.
    bool before = c.car->stoped;
    Frame();
    float speed = c.body->velocity().Length();
    if (!before && speed >= 1) {
      EXPECT_FALSE(c.car->stoped) << "no result while the car rolls at " << speed;
      sawRolling = true;
    }
    if (!before && c.car->stoped) {
      EXPECT_LT(speed, 1.0f);
    }
  }
  // Guards against an empty pass: without a rolling frame the check inside the loop would never
  // have run.
  EXPECT_TRUE(sawRolling);
  EXPECT_TRUE(c.car->stoped);
  // The loop goes on for up to ten seconds, so this also shows that the result is not repeated
  // while the car stays at rest.
  EXPECT_EQ(CountLog("ShowInterstitial"), 1);
  // The interstitial was asked of the host (none here: the failed call is logged once).
  int hostErrors = 0;
  // rfind with position 0 matches only at the start of the line, so this counts the lines that
  // begin with the error text.
  for (auto& l : logLines) hostErrors += l.rfind(game::kCallSdkError, 0) == 0;
  EXPECT_EQ(hostErrors, 1);
}

TEST_F(DrivingTest, RollAngleAndTheSlopeTerm) {
  struct Case {
    float rotation, angleCar;
  };
  // Angles are folded into the range from -180 up to but not including 180: 270 becomes -90, and
  // exactly 180 becomes -180 rather than +180.
  for (Case k : {Case{270, -90}, Case{180, -180}, Case{90, 90}, Case{10, 10}}) {
    SCOPED_TRACE(k.rotation);
    // Placed high up so that the car is still in the air during these few frames and the ground
    // does not disturb the angle.
    FixtureCar c = BuildCar({0, 30.0f});
    c.root->transform().SetLocalRotation(k.rotation);
    Frames(3);
    EXPECT_FLOAT_EQ(c.car->angleCar, k.angleCar);
    for (auto& m : c.car->wheelMotors) m.motorSpeed = -1000;
    InputController::gas = true;
    Frame();
    InputController::gas = false;
    // The slope term works against the roll angle. At 90 it is about -1231.5, leaving 268.5 of
    // pull and a speed near -1004.5. At -90 it adds instead, giving about -1045.5.
    const float g = 9.8f * -3.1415927f * (k.angleCar / 180.0f) * 80.0f;
    float expected = -1000.0f - (1.0f / 60) * (1500.0f + g);
    // Since forward is negative, the speed limit is a lower bound and std::max applies it. None of
    // these four cases reaches it.
    EXPECT_NEAR(Motor(c), std::max(expected, -12000.0f), 0.05f);
    platform::Destroy(c.root);
    Frame();
  }
}

TEST_F(DrivingTest, AFlipCountsOnceForEachEpisodeOnItsRoofLongerThanASecond) {
  // The root cannot rotate by itself, so each roll below holds until the next is set.
  FixtureCar c = BuildCar({0, 1.2f});
  auto hold = [&](float rotation, float seconds) {
    c.root->transform().SetLocalRotation(rotation);
    // Rounds instead of truncating, so a product just under a whole number does not lose a frame.
    Frames(static_cast<int>(std::lround(seconds * 60)));
  };
  hold(0, 0.5f);
  hold(180, 0.5f);
  EXPECT_EQ(c.car->flips(), 0) << "half a second on its roof is no flip";
  hold(0, 0.3f);
  // The two spells add up to 1.2 s, which would count as a flip if the timer were not reset by
  // coming upright.
  hold(180, 0.7f);
  EXPECT_EQ(c.car->flips(), 0) << "the time over does not carry from one episode to the next";
  hold(0, 0.3f);
  hold(-150, 1.3f);
  EXPECT_EQ(c.car->flips(), 1);
  hold(170, 3.0f);  // rolling on over the top without coming back within 120 degrees
  EXPECT_EQ(c.car->flips(), 1) << "one count per continuous episode";
  // 110 is back within the 120 degree limit, so the episode ends although the car is far from
  // upright. 125 then starts a new one, which counts after its first second.
  hold(110, 0.3f);
  hold(125, 1.2f);
  EXPECT_EQ(c.car->flips(), 2);
}

TEST_F(DrivingTest, FlightTestCallsInRayOrder) {
  FixtureCar onGround = BuildCar({0, 1.0f});
  Frames(3);
  // The ray starts inside the car's own collider (a car part), then meets the ground.
  EXPECT_EQ(onGround.car->lastFlyCalls(), (std::vector<bool>{true, false}));
  EXPECT_FALSE(onGround.car->flying());

  // Far above the ground the ray meets only the car's own collider, so the list has a single true
  // and the car counts as flying.
  FixtureCar high = BuildCar({20, 40.0f});
  Frame();
  EXPECT_EQ(high.car->lastFlyCalls(), (std::vector<bool>{true}));
  EXPECT_TRUE(high.car->flying());
}

TEST_F(DrivingTest, TotalMassTruncatesEachDirectChild) {
  platform::SceneObject root("Car_1");
  root.Add<platform::RigidBody>()->SetMass(100);  // the root's own body is not counted
  auto* car = root.Add<game::Car>();
  // Each mass is cut to a whole number before adding: 1 + 2 + 10 = 13, where cutting the sum of
  // 14.4 would give 14. The 50 below adds nothing because it sits one level deeper.
  for (float m : {1.9f, 2.5f, 10.0f}) root.CreateChild("Part")->Add<platform::RigidBody>()->SetMass(m);
  root.CreateChild("Holder")->CreateChild("Deep")->Add<platform::RigidBody>()->SetMass(50);
  EXPECT_EQ(car->GetTotalMass(), 13);
  // 3e9 is beyond the largest 32-bit value, 2147483647, and converting it directly would be
  // undefined behaviour, so the result has to be clamped.
  root.CreateChild("Huge")->Add<platform::RigidBody>()->SetMass(3e9f);
  EXPECT_EQ(car->GetTotalMass(), std::numeric_limits<std::int32_t>::max()) << "the sum saturates";
}

TEST_F(DrivingTest, StopSetsTheDragOfEveryBody) {
  FixtureCar c = BuildCar({0, 1.0f});
  Frame();
  c.car->Stop();
  for (auto* b : c.root->FindAllInChildren<platform::RigidBody>()) EXPECT_EQ(b->linearDrag(), 3.8f);
}

TEST_F(DrivingTest, SpawnerPlacesTheCurrentCarOrTheInscription) {
  // The test owns the templates and never adds them to the scene, so the searches for cars below
  // find only spawned clones.
  std::vector<std::unique_ptr<platform::SceneObject>> templates;
  auto makeTemplate = [&](const std::string& name) {
    templates.push_back(std::make_unique<platform::SceneObject>(name));
    templates.back()->Add<game::Car>();
    return platform::Ref<platform::SceneObject>(templates.back().get());
  };
  std::vector<platform::Ref<platform::SceneObject>> cars{makeTemplate("Car_1"), makeTemplate("Car_2"),
                                                         makeTemplate("Car_3")};
  auto texto = makeTemplate("Texto");
  auto spawn = [&](platform::Vec2 at) {
    auto s = std::make_unique<platform::SceneObject>("Spawn");
    s->transform().SetLocalPosition({at.x, at.y, 0});
    auto* sc = s->Add<game::SpawnCar>();
    sc->cars = cars;
    sc->texto = texto;
    return rt->AddToScene(std::move(s));
  };

  game::Garage::SetIndexCurrentCar(3);  // the number of cars: the inscription car
  spawn({5, 7});
  // The car is already there when AddToScene returns. The stored index is read only after a frame.
  auto all = platform::FindAll<game::Car>();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->object().name, "Texto(Clone)");
  EXPECT_EQ(all[0]->transform().position().x, 5.0f);
  EXPECT_EQ(all[0]->transform().position().y, 7.0f);
  Frame();
  EXPECT_EQ(store().GetInt("curCar", -1), 3) << "a name without a digit records the inscription index";

  spawn({0, 0});
  EXPECT_EQ(platform::FindAll<game::Car>().size(), 1u) << "never a second car";

  // The old car has to be really gone first, since a spawner does nothing while one exists.
  platform::Destroy(&all[0]->object());
  Frame();
  // Indices start at 0, so 1 picks Car_2, and the digit in that name is stored as 1 again.
  game::Garage::SetIndexCurrentCar(1);
  spawn({0, 0});
  ASSERT_NE(platform::FindFirst<game::Car>(), nullptr);
  EXPECT_EQ(platform::FindFirst<game::Car>()->object().name, "Car_2(Clone)");
  Frame();
  EXPECT_EQ(store().GetInt("curCar", -1), 1);
}

TEST_F(DrivingTest, DestroyerRemovesWholeCarsAndPreviews) {
  FixtureCar c = BuildCar({0, 1.0f});
  auto zone = std::make_unique<platform::SceneObject>("Destroyer");
  zone->transform().SetLocalPosition({6, 1, 0});
  zone->Add<platform::BoxCollider>()->SetSize({1, 4});
  zone->Get<platform::BoxCollider>()->SetTrigger(true);
  zone->Add<game::CarDestroyer>();
  rt->AddToScene(std::move(zone));
  auto preview = std::make_unique<platform::SceneObject>("Car_1_Preview(Clone)");
  preview->tag = "CAR_PREVIEW";
  preview->transform().SetLocalPosition({6, 3, 0});
  // Without gravity the preview stays where it was placed, overlapping the top of the zone,
  // instead of dropping away.
  preview->Add<platform::RigidBody>()->SetGravityScale(0);
  preview->Add<platform::BoxCollider>()->SetSize({1, 1});
  // These references turn false once their object is destroyed, so they can be tested afterwards
  // where a raw pointer would dangle.
  platform::Ref<platform::SceneObject> previewRef(rt->AddToScene(std::move(preview)));
  platform::Ref<platform::SceneObject> carRef(c.root);
  InputController::gas = true;
  // Stops as soon as the car is gone. The cap of 400 frames, under seven seconds, makes a car that
  // never arrives fail instead of hanging the test.
  for (int i = 0; i < 400 && carRef; ++i) Frame();
  EXPECT_FALSE(carRef) << "the car drove into the destroyer";
  EXPECT_FALSE(previewRef);
}

}  // namespace
}  // namespace test
