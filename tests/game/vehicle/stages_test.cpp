// Stage properties in the store and the tuning components that install them.

#include <cmath>
#include <limits>

#include "game/progress/progress.h"
#include "game/vehicle/parts.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace test {
namespace {

using game::PartName;
using platform::Curve;
using platform::CurveKey;
using platform::SceneObject;

class StagesTest : public VehicleTest {
 protected:
  /// A car root with the four tuning objects (engine with four kit objects, tank active as authored,
  /// transmission, suspension) and two wheels with sprites; none of it in the scene yet.
  std::unique_ptr<SceneObject> TunedCar(const std::string& name) {
    auto root = std::make_unique<SceneObject>(name);
    root->Add<platform::RigidBody>()->SetMass(10);
    auto* car = root->Add<game::Car>();
    SceneObject* engine = root->CreateChild("Engine");
    auto* e = engine->Add<game::Engine>();
    for (int i = 0; i < 4; ++i) e->engineKit.emplace_back(engine->CreateChild("Kit"));
    e->curveScale = Curve::Linear(0, 1, 4, 2);
    SceneObject* tank = root->CreateChild("Tank");
    tank->Add<game::FuelTank>()->scaleCurve = Curve::Linear(0, 1, 8, 3);
    SceneObject* trans = root->CreateChild("Transmission");
    trans->Add<game::Transmission>();
    SceneObject* stabs = root->CreateChild("Stabs");
    stabs->Add<game::Stabs>()->countStage = 4;
    car->engine = platform::Ref<SceneObject>(engine);
    car->fuelTank = platform::Ref<SceneObject>(tank);
    car->transmission = platform::Ref<SceneObject>(trans);
    car->stabs = platform::Ref<SceneObject>(stabs);
    for (int i = 0; i < 2; ++i) {
      SceneObject* w = root->CreateChild("Wheel");
      w->layer = 13;
      w->transform().SetLocalPosition({i ? 1.0f : -1.0f, -0.5f, 0});
      w->Add<platform::RigidBody>();
      w->Add<platform::CircleCollider>()->SetRadius(0.4f);
      w->Add<platform::SpriteRenderer>();
      auto* wheel = w->Add<game::Wheel>();
      wheel->wheelSprites = sprites_;
      wheel->curveRadius = Curve::Linear(0, 0.5f, 2, 0.7f);
      auto* j = root->Add<platform::WheelJoint>();
      j->SetConnectedBody(platform::Ref<platform::RigidBody>(w->Get<platform::RigidBody>()));
      j->SetSuspension({0.3f, 2.0f, 80.0f});
    }
    // A joint to something that is not a wheel keeps its suspension.
    SceneObject* other = root->CreateChild("Other");
    other->Add<platform::RigidBody>();
    auto* j = root->Add<platform::WheelJoint>();
    j->SetConnectedBody(platform::Ref<platform::RigidBody>(other->Get<platform::RigidBody>()));
    for (int i = 0; i < 3; ++i) car->armors.emplace_back(root->CreateChild("Armor"));
    car->weapons.emplace_back(root->CreateChild("Gun"));
    return root;
  }
  void SetUp() override {
    VehicleTest::SetUp();
    int sheet = catalog_.AddSheet(platform::TextureImage::White());
    for (int i = 0; i < 3; ++i)
      sprites_.push_back(
          catalog_.AddSprite("test_wheel_" + std::to_string(i), sheet, 0, 0, 1, 1, {0.5f, 0.5f}, 1));
  }
  platform::SpriteCatalog catalog_;
  std::vector<platform::SpriteRef> sprites_;
};

TEST_F(StagesTest, KeysStripCloneAndBlanksAndAbsentKeysReadZero) {
  auto a = TunedCar("  Car_2(Clone) ");
  game::Car* car = a->Get<game::Car>();
  EXPECT_EQ(car->stageEngine(), 0);
  EXPECT_EQ(car->stageStabs(), 0);
  EXPECT_EQ(car->stageTransmission(), 0);
  EXPECT_EQ(car->stageFuel(), 0);
  EXPECT_EQ(car->stageArmor(), 0);
  EXPECT_EQ(car->stageWeapon(), 0);
  EXPECT_EQ(car->stageWheels(), 0);
  car->SetStageEngine(3);
  car->SetStageWheels(2);
  car->SetStageArmor(1);
  EXPECT_EQ(store().GetInt("Car_2engine", -1), 3);
  EXPECT_EQ(store().GetInt("Car_2wheels", -1), 2);
  EXPECT_EQ(std::get<int>(OnDisk("Car_2armor")), 1) << "a stage write saves at once";
  auto b = TunedCar("Car_2");
  EXPECT_EQ(b->Get<game::Car>()->stageEngine(), 3) << "the template and its copy share their stages";
  // A stage above the engine's count (written by something else) reads as the count.
  store().SetInt("Car_2engine", 99);
  EXPECT_EQ(b->Get<game::Car>()->stageEngine(), 4);
  store().SetInt("Car_2engine", -5);
  EXPECT_EQ(b->Get<game::Car>()->stageEngine(), 0);
}

TEST_F(StagesTest, SeedingOfTheEndKeys) {
  struct Case {
    std::vector<CurveKey> designer;
    std::vector<CurveKey> seeded;
  };
  // Replace keys 0 and 1 of (0..count-1) with zero slopes; later keys stay unless a seeded key took
  // their time.
  const Case cases[] = {
      {{}, {{0, 800}, {3, 1800}}},
      {{{1, 5, 1, 1}, {2, 6, 1, 1}, {7, 9, 1, 1}}, {{0, 800}, {3, 1800}, {7, 9, 1, 1}}},
      {{{0, 5}, {1, 6}, {3, 7}}, {{0, 800}, {3, 1800}}},
      {{{2, 5}}, {{0, 800}, {3, 1800}}},
  };
  for (const Case& k : cases) {
    Curve c(k.designer);
    game::SeedEndKeys(c, 0, 800, 3, 1800);
    EXPECT_EQ(c.Keys(), k.seeded);
  }

  // Each component seeds once, at its creation or its first SetSettings, whichever comes first: an
  // engine whose object was inactive when installed has its keys at once.
  auto root = TunedCar("Car_1");
  game::Car* car = root->Get<game::Car>();
  rt->AddToScene(std::move(root));
  auto* engine = car->engine->Get<game::Engine>();
  EXPECT_FALSE(car->engine->activeSelf()) << "stage 0: never created";
  EXPECT_EQ(engine->curveAcceleration.Keys(), (std::vector<CurveKey>{{0, 800}, {3, 1800}}));
  EXPECT_EQ(car->acceleration, 800.0f);
  EXPECT_EQ(car->maxSpeed, -5000.0f);
  EXPECT_EQ(car->transmission->Get<game::Transmission>()->curveMaxSpeed.Keys(),
            (std::vector<CurveKey>{{0, -5000}, {4, -8500}}));
  // Activating it later (its creation) does not seed again.
  engine->curveAcceleration.AddKey(10, 5000);
  car->SetStageEngine(1);
  car->SetEngine();
  EXPECT_TRUE(car->engine->activeSelf());
  EXPECT_EQ(engine->curveAcceleration.KeyCount(), 3);

  // The tank adds its keys to what the curve holds and never over a key at the same time.
  auto tankObject = std::make_unique<SceneObject>("T");
  auto* t = tankObject->Add<game::FuelTank>();
  t->curveFuelVolume = Curve({{8, 500}, {4, 60}});
  t->SetSettings(0);  // not in a scene: inactive, but seeded
  EXPECT_EQ(t->curveFuelVolume.KeyCount(), 3);
  EXPECT_EQ(t->curveFuelVolume.Evaluate(8), 500.0f);
  EXPECT_EQ(t->curveFuelVolume.Evaluate(0), 30.0f);

  // Suspension with countStage 0 and no keys: only the first key fits, every stage gives 2.18.
  auto stabsObject = std::make_unique<SceneObject>("S");
  auto* s = stabsObject->Add<game::Stabs>();
  s->SetSettings(0);
  EXPECT_EQ(s->curveSuspension.KeyCount(), 1);
  for (float stage : {0.0f, 1.0f, 5.0f}) EXPECT_FLOAT_EQ(s->curveSuspension.Evaluate(stage), 2.18f);
}

TEST_F(StagesTest, TruncationTowardsZeroSaturatesAndNaNGivesZero) {
  EXPECT_EQ(game::TruncateToInt(80.6f), 80);
  EXPECT_EQ(game::TruncateToInt(-80.6f), -80);
  EXPECT_EQ(game::TruncateToInt(3e9f), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(game::TruncateToInt(-3e9f), std::numeric_limits<std::int32_t>::min());
  EXPECT_EQ(game::TruncateToInt(std::numeric_limits<float>::infinity()),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(game::TruncateToInt(std::nanf("")), 0);

  auto root = TunedCar("Car_1");
  game::Car* car = root->Get<game::Car>();
  rt->AddToScene(std::move(root));
  car->engine->Get<game::Engine>()->curveAcceleration = Curve({{0, 80.6f}, {3, 80.6f}});
  car->transmission->Get<game::Transmission>()->curveMaxSpeed = Curve({{0, -80.6f}, {4, -80.6f}});
  car->SetEngine();
  car->SetTransmission();
  EXPECT_EQ(car->acceleration, 80.0f);
  EXPECT_EQ(car->maxSpeed, -80.0f);
  car->transmission->Get<game::Transmission>()->curveMaxSpeed = Curve({{0, -1e12f}, {4, -1e12f}});
  car->SetTransmission();
  EXPECT_EQ(car->maxSpeed, static_cast<float>(std::numeric_limits<std::int32_t>::min()));
}

TEST_F(StagesTest, NeverUpgradedCarAndTheInstallers) {
  auto root = TunedCar("Car_1");
  game::Car* car = root->Get<game::Car>();
  rt->AddToScene(std::move(root));
  EXPECT_FALSE(car->engine->activeSelf());
  EXPECT_FALSE(car->transmission->activeSelf());
  EXPECT_FALSE(car->fuelTank->activeSelf());
  EXPECT_FALSE(car->stabs->activeSelf());
  EXPECT_EQ(car->acceleration, 800.0f);
  EXPECT_EQ(car->maxSpeed, -5000.0f);
  EXPECT_EQ(car->fuelAmount, 30.0f) << "the tank was active as authored when installed";

  // The first tank purchase (object inactive) switches the tank on without changing the fuel.
  car->fuelAmount = 12;
  car->SetStageFuel(4);
  car->SetFuelTank();
  EXPECT_TRUE(car->fuelTank->activeSelf());
  EXPECT_EQ(car->fuelAmount, 12.0f);
  // Installed again while active: fuel and scale from the stage.
  car->SetFuelTank();
  EXPECT_FLOAT_EQ(car->fuelAmount, car->fuelTank->Get<game::FuelTank>()->curveFuelVolume.Evaluate(4));
  EXPECT_FLOAT_EQ(car->fuelTank->transform().localScale().x, 2.0f);

  // Engine kit: stage - 1 objects; the scale follows curveScale.
  auto* engine = car->engine->Get<game::Engine>();
  for (int stage : {0, 1, 2, 4}) {
    car->SetStageEngine(stage);
    car->SetEngine();
    int shown = 0;
    for (auto& kit : engine->engineKit) shown += kit->activeSelf();
    EXPECT_EQ(shown, std::max(0, stage - 1)) << "stage " << stage;
    EXPECT_EQ(car->engine->activeSelf(), stage > 0);
    EXPECT_FLOAT_EQ(car->engine->transform().localScale().y, 1.0f + stage / 4.0f);
  }

  // Suspension: wheel joints only, damping ratio and angle kept.
  car->SetStageStabs(4);
  car->SetStabs();
  auto joints = car->object().GetAll<platform::WheelJoint>();
  ASSERT_EQ(joints.size(), 3u);
  EXPECT_FLOAT_EQ(joints[0]->suspension().frequency, 6.0f);
  EXPECT_EQ(joints[0]->suspension().dampingRatio, 0.3f);
  EXPECT_EQ(joints[0]->suspension().angle, 80.0f);
  EXPECT_FLOAT_EQ(joints[1]->suspension().frequency, 6.0f);
  EXPECT_EQ(joints[2]->suspension().frequency, platform::JointSuspension{}.frequency);

  // Armor and weapons: the first n, clamped.
  for (auto [stage, shown] : {std::pair{2, 2}, std::pair{7, 3}, std::pair{0, 0}}) {
    car->SetStageArmor(stage);
    car->SetArmor();
    int n = 0;
    for (auto& a : car->armors) n += a->activeSelf();
    EXPECT_EQ(n, shown);
  }
  store().SetInt("Car_1weapon", -3);
  car->SetWeapon();
  EXPECT_FALSE(car->weapons[0]->activeSelf());
  car->SetStageWeapon(1);
  car->SetWeapon();
  EXPECT_TRUE(car->weapons[0]->activeSelf());
}

TEST_F(StagesTest, WheelsTakeSpriteAndRadiusAndKeepThemWithoutASprite) {
  auto root = TunedCar("Car_1");
  game::Car* car = root->Get<game::Car>();
  rt->AddToScene(std::move(root));
  auto wheels = car->object().FindAllInChildren<game::Wheel>();
  ASSERT_EQ(wheels.size(), 2u);
  auto radius = [](game::Wheel* w) { return w->object().Get<platform::CircleCollider>()->radius(); };
  auto sprite = [](game::Wheel* w) { return w->object().Get<platform::SpriteRenderer>()->sprite; };
  EXPECT_EQ(sprite(wheels[0]), sprites_[0]);
  EXPECT_FLOAT_EQ(radius(wheels[0]), 0.5f);
  car->SetStageWheels(2);
  car->SetWheels();
  for (auto* w : wheels) {
    EXPECT_EQ(sprite(w), sprites_[2]);
    EXPECT_FLOAT_EQ(radius(w), 0.7f);
  }
  store().SetInt("Car_1wheels", 3);  // no sprite for stage 3
  car->SetWheels();
  EXPECT_EQ(sprite(wheels[1]), sprites_[2]);
  EXPECT_FLOAT_EQ(radius(wheels[1]), 0.7f);
}

}  // namespace
}  // namespace test
