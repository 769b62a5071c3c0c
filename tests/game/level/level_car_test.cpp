// The level with a car in it: the tilt buttons' rule, the finish line and the cinematic trigger on a
// real physics world, and the main camera's lens following the car's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "game/enemies/enemy_vehicle.h"
#include "game/level/level_report.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "level_fixture.h"
#include "platform/physics/joint.h"

namespace {

using game::BehaviorCamera;
using game::UI;
using platform::Time;

class LevelCarTest : public test::LevelTest {
 protected:
  void SetUp() override {
    test::LevelTest::SetUp();
    game::RegisterVehicleTypes();
    extraBuild = [this](const std::string& name, platform::Scene& scene) {
      if (name != "Map_1") return;
      scene.AddRoot(BuildCar());
      if (withTrigger) {
        auto trigger = std::make_unique<platform::SceneObject>("Cinematic");
        trigger->transform().SetLocalPosition({40, 0, 0});
        auto* box = trigger->Add<platform::BoxCollider>();
        box->SetTrigger(true);
        box->SetSize({2, 20});
        trigger->Add<game::CinematicTrigger>();
        scene.AddRoot(std::move(trigger));
      }
      if (enemyAt) {
        auto enemy = std::make_unique<platform::SceneObject>("Raider");
        enemy->transform().SetLocalPosition({*enemyAt, 0, 0});
        enemy->Add<game::EnemyVehicle>();
        scene.AddRoot(std::move(enemy));
      }
    };
  }

  /// "Car_1" floating at (startX, 0) without gravity: a root body with its own box, and three direct
  /// children with bodies of 1.9, 2.5 and 10 kg (total mass 13), one wheel joint between two of them.
  std::unique_ptr<platform::SceneObject> BuildCar() {
    auto root = std::make_unique<platform::SceneObject>("Car_1");
    root->tag = "CAR";
    root->layer = 12;
    root->transform().SetLocalPosition({startX, 0, 0});
    auto* body = root->Add<platform::RigidBody>();
    body->SetMass(200);
    body->SetGravityScale(0);
    body->SetAngularDrag(0);
    root->Add<platform::BoxCollider>()->SetSize({4, 0.5f});
    struct Part {
      const char* name;
      platform::Vec2 at;
      float mass;
      int layer;
    };
    for (Part p : {Part{"Body", {0, 3}, 1.9f, 12}, Part{"WheelA", {-3, -3}, 2.5f, 13},
                   Part{"WheelB", {3, -3}, 10, 13}}) {
      platform::SceneObject* c = root->CreateChild(p.name);
      c->layer = p.layer;
      c->tag = "CAR";
      c->transform().SetLocalPosition({p.at.x, p.at.y, 0});
      auto* b = c->Add<platform::RigidBody>();
      b->SetMass(p.mass);
      b->SetGravityScale(0);
      c->Add<platform::CircleCollider>()->SetRadius(0.4f);
    }
    auto* joint = root->transform().Child("Body")->object().Add<platform::WheelJoint>();
    joint->SetConnectedBody(platform::Ref<platform::RigidBody>(
        root->transform().Child("WheelA")->object().Get<platform::RigidBody>()));
    auto* car = root->Add<game::Car>();
    car->corpus = platform::Ref<platform::RigidBody>(body);
    return root;
  }

  game::Car& car() { return *platform::FindFirst<game::Car>(); }
  platform::RigidBody& rootBody() { return *car().Get<platform::RigidBody>(); }
  /// Every body of the car moves at v.
  void Push(platform::Vec2 v) {
    for (auto* b : car().object().FindAllInChildren<platform::RigidBody>()) b->SetVelocity(v);
  }

  float startX = 0;
  bool withTrigger = false;
  std::optional<float> enemyAt;
};

TEST_F(LevelCarTest, TiltingAddsTorqueBelowHalfTheMassInDegreesPerSecondAndStopDividesBy10) {
  StartLevel(false);
  ASSERT_EQ(ui().car.get(), &car());
  ASSERT_EQ(car().GetTotalMass(), 13);
  ui().StopRotate();  // before any RotateCar: nothing
  EXPECT_EQ(rootBody().angularVelocity(), 0.0f);

  for (int dir : {+1, -1}) {
    SCOPED_TRACE(dir);
    rootBody().SetAngularVelocity(0);
    ui().RotateCar(dir);
    float previous = 0, firstStep = 0;
    for (int i = 0; i < 120; ++i) {
      Frame();
      float w = rootBody().angularVelocity() * dir;
      if (i == 1) firstStep = w;
      // Torque only while the spin is below M * 0.5 = 6.5 degrees per second.
      if (previous >= 6.5f) {
        EXPECT_NEAR(w, previous, 1e-3f) << "frame " << i;
      }
      previous = w;
    }
    EXPECT_GT(firstStep, 0.0f) << "the torque turns the way asked (positive: counter-clockwise)";
    EXPECT_GE(previous, 6.5f);
    EXPECT_LT(previous, 6.5f + 2 * firstStep + 1e-3f);

    ui().StopRotate();
    EXPECT_NEAR(rootBody().angularVelocity() * dir, previous / 10, 1e-4f);
    Frame();
    EXPECT_NEAR(rootBody().angularVelocity() * dir, previous / 10, 1e-3f) << "no more torque after the stop";
    ui().StopRotate();  // the handle stays: a second stop divides again
    EXPECT_NEAR(rootBody().angularVelocity() * dir, previous / 100, 1e-4f);
  }
}

TEST_F(LevelCarTest, TheFinishStopsTheCarAndCompletesTheMap0point8SecondsLater) {
  startX = 90;
  StartLevel(false);
  game::InputController::gas = true;
  EXPECT_EQ(game::LevelManager::cvcb->follow.get(), &car().object());
  Push({20, 0});
  auto* finish = platform::FindFirst<game::LevelManager>();
  while (!finish->completed && Time::now < 3) Frame();
  ASSERT_TRUE(finish->completed);
  double crossed = Time::now;
  EXPECT_EQ(game::DumpLevel()["finishTime"], crossed) << "the report says when the car crossed";
  EXPECT_EQ(game::LevelManager::cvcb->follow.get(), nullptr) << "the main camera stops following";
  EXPECT_EQ(Cam("Finish").priority(), 18);
  for (auto* b : car().object().FindAllInChildren<platform::RigidBody>())
    EXPECT_FLOAT_EQ(b->linearDrag(), 3.8f);

  // Past the finish nothing ends the level but the finish: a death inside the 0.8 s changes nothing...
  const int coinsBefore = game::CurrentCoins();
  UI::GameOver();
  EXPECT_FALSE(ui().resultShown());
  // ...the rest of the car crosses the line too (no second completion), and at 0.8 s the map completes.
  Push({20, 0});
  while (Time::now < crossed + 0.75) Frame();
  EXPECT_FALSE(game::Maps::GetCompleted(0));
  EXPECT_EQ(game::CurrentCoins(), coinsBefore);
  while (Time::now < crossed + 0.85) Frame();
  EXPECT_TRUE(game::Maps::GetCompleted(0));
  EXPECT_EQ(TextOf("Canvas/Result/Message"), "Completed!");
  EXPECT_FALSE(game::InputController::gas) << "the result clears the gas";
  int coins = game::CurrentCoins();
  RunGameSeconds(2);
  EXPECT_EQ(game::CurrentCoins(), coins) << "one payout";
  EXPECT_EQ(game::DumpLevel()["finishTime"], crossed) << "the first crossing counts";
  int finishes = 0;
  for (auto& e : GameEvents()) finishes += e.first == "finish";
  EXPECT_EQ(finishes, 1);
}

// Once the result shows and the car has come to rest, the car stays there: a heavy body that runs into
// it afterwards stops at the car instead of shoving it along. Each way the level ends.
TEST_F(LevelCarTest, AfterTheResultTheCarStaysWhereItCameToRest) {
  for (bool finish : {true, false}) {
    SCOPED_TRACE(finish ? "finish" : "empty tank");
    startX = 90;
    StartLevel(false);
    Push({finish ? 20.0f : 1.0f, 0});  // an empty tank ends the level once the car is nearly still
    if (!finish) UI::ShowLevelComplete();
    RunGameSeconds(3);
    ASSERT_TRUE(ui().resultShown());
    ASSERT_TRUE(car().parked());
    const platform::Vec3 rest = car().transform().position();
    const platform::Json parked = game::DumpLevel()["parked"];
    EXPECT_NEAR(parked["x"].get<double>(), rest.x, 1e-3);

    platform::SceneObject ram("Ram");
    auto* body = ram.Add<platform::RigidBody>();
    body->SetMass(2000);
    body->SetGravityScale(0);
    ram.Add<platform::BoxCollider>()->SetSize({2, 8});
    platform::SceneObject& placed = *platform::Instantiate(ram, platform::Vec2{rest.x + 10, 0}, 0.0f);
    Frame();  // the copy's body joins the world
    placed.Get<platform::RigidBody>()->SetVelocity({-15, 0});
    float closest = placed.transform().position().x;
    for (double end = Time::now + 3; Time::now < end;) {
      Frame();
      closest = std::min(closest, placed.transform().position().x);
    }
    EXPECT_LT(closest, rest.x + 3.5f) << "the ram reached the car";
    const platform::Vec3 now = car().transform().position();
    EXPECT_LT(std::hypot(now.x - rest.x, now.y - rest.y), 0.01f);
  }
}

TEST_F(LevelCarTest, ACinematicTriggerFramesTheCarInSlowMotionUntilItsPointReachesTheCar) {
  startX = 30;
  withTrigger = true;
  StartLevel(false);
  Push({20, 0});
  auto* trigger = platform::FindFirst<game::CinematicTrigger>();
  while (Cam("Trigger").priority() != 18 && Time::now < 2) Frame();
  ASSERT_EQ(Cam("Trigger").priority(), 18);
  double entered = Time::now;
  EXPECT_FLOAT_EQ(Blend(), 0.38f);
  EXPECT_EQ(Time::scale, 0.125f);
  EXPECT_EQ(Time::fixedStep, 0.0025f);
  EXPECT_EQ(trigger->car.get(), &car().object());

  // The car drives on a few units and stops; after the delay the point slides after it.
  while (car().transform().position().x < 46) Frame();
  Push({0, 0});
  ASSERT_LT(Time::now, entered + 1.7);
  while (Time::now < entered + 1.7) Frame();
  EXPECT_EQ(director().targetTriggerGroup->members[0].radius, 50);
  RunGameSeconds(0.2);
  EXPECT_EQ(director().targetTriggerGroup->members[0].radius, 10);
  EXPECT_EQ(Time::scale, 1.0f) << "slow motion ended once";
  while (Cam("Trigger").priority() == 18 && Time::now < entered + 30) Frame();
  EXPECT_EQ(Cam("Trigger").priority(), 5);
  EXPECT_FLOAT_EQ(Blend(), 1.9f);
  EXPECT_LE(std::fabs(trigger->transform().position().x - car().transform().position().x), 1.0f);
  EXPECT_FALSE(trigger->Get<platform::Collider>()->enabled()) << "the trigger fires no more";
}

// The opening shot looks at the level's enemy vehicle, and the group camera frames it with the car while
// the car's fuel tank is between 10 and 17 units from it, for at least 3 s at a time.
TEST_F(LevelCarTest, TheDirectorFindsTheEnemyVehicleForTheOpeningShotAndTheGroupView) {
  for (bool withEnemy : {true, false}) {
    SCOPED_TRACE(withEnemy ? "with an enemy vehicle" : "without one");
    if (withEnemy)
      enemyAt = 13.0f;
    else
      enemyAt.reset();
    StartLevel(true);
    car().fuelTank = &car().object().transform().Child("Body")->object();  // at (0, 3)
    platform::SceneObject* enemy = runtime_->scene().FindPath("Raider");
    EXPECT_EQ(director().enemyCar.get(), enemy);
    EXPECT_EQ(Cam("Enemy").follow.get(), enemy);
    EXPECT_EQ(Cam("Enemy").priority(), 12);
    ASSERT_EQ(director().targetGroup->members.size(), 2u);
    EXPECT_EQ(director().targetGroup->members[1].target.get(), enemy);
    RunGameSeconds(0.1);
    if (!withEnemy) {
      EXPECT_EQ(Cam("Group").priority(), 8) << "nothing to frame";
      continue;
    }
    EXPECT_EQ(Cam("Group").priority(), 11) << "13.3 units from the tank";
    enemy->transform().SetPosition(platform::Vec3{60, 0, 0});
    RunGameSeconds(2.8);
    EXPECT_EQ(Cam("Group").priority(), 11) << "held for 3 s";
    RunGameSeconds(0.2);
    EXPECT_EQ(Cam("Group").priority(), 8) << "released once the distance left the band";
  }
}

TEST_F(LevelCarTest, TheMainCameraLensFollowsTheCarSpeed) {
  StartLevel(false);
  EXPECT_EQ(Cam("Main").follow.get(), &car().object());
  EXPECT_EQ(Cam("Fly").follow.get(), &car().object());
  Push({15, 0});
  Frame();
  EXPECT_NEAR(Cam("Main").orthographicSize, 9.0f, 0.05f);  // the curve gives 6 at rest, 12 at 30
  Push({0, 0});
  Frame();
  EXPECT_NEAR(Cam("Main").orthographicSize, 6.0f, 0.05f);
}

TEST_F(LevelCarTest, TheAutopilotHoldsTheGasPedalAndTiltsTheCarUprightThroughTheButtons) {
  runtime_->AddSubsystem(&pilot_);
  StartLevel(true);
  RunGameSeconds(1);
  EXPECT_FALSE(game::InputController::gas) << "nothing is pressed while the opening shot plays";
  ui().Skip();
  Frame();
  Frame();
  EXPECT_TRUE(pilot_.holdingGas());
  EXPECT_TRUE(game::InputController::gas) << "the pedal's own binding set the flag";

  // Rolled 60 degrees nose up: the clockwise tilt button is held until the roll is back within 10.
  car().transform().SetRotation(60);
  rootBody().SetAngularVelocity(0);
  Frame();
  Frame();
  EXPECT_EQ(pilot_.tilting(), -1);
  RunGameSeconds(1);
  EXPECT_LT(rootBody().angularVelocity(), 0.0f);
  while (pilot_.tilting() != 0 && Time::now < 30) Frame();
  float roll = platform::NormalizeAngle(car().transform().rotation());
  EXPECT_LT(roll > 180 ? 360 - roll : roll, 10.5f);
  EXPECT_TRUE(game::InputController::gas);

  // The level ends: the pedal goes up with the HUD and stays up.
  UI::ShowLevelComplete();
  Frame();
  Frame();
  EXPECT_FALSE(pilot_.holdingGas());
  EXPECT_FALSE(game::InputController::gas);
}

}  // namespace
