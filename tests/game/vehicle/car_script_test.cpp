// CarScript, the demo car's controller, on a real Box2D world: its driving law step by step, the HUD
// it hides at the first gas, the wheels held at their rest height, the stuck check and the far-away
// end, the launch, and the shipped demo car template driving on real ground.

#include "game/vehicle/car_script.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/content/content.h"
#include "platform/core/device.h"
#include "platform/render/sprite.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace test {
namespace {

using game::CarScript;
using game::ClickScript;
using platform::Ref;
using platform::RigidBody;
using platform::SceneObject;
using platform::Vec2;

constexpr float kStep = 0.02f;

class CarScriptTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    platform::Time::fixedStep = kStep;
    platform::Time::scale = 1;
    // The HUD, its first-gas items, the result panel, the blood button and the two pedals.
    auto hud = std::make_unique<SceneObject>("HUD");
    hud->CreateChild("Title");
    hint = hud->CreateChild("Hint");
    switchBackground = hud->CreateChild("btn_Switch Background");
    hudObject = rt->AddToScene(std::move(hud));
    result = rt->AddToScene(std::make_unique<SceneObject>("Result"));
    blood = rt->AddToScene(std::make_unique<SceneObject>("Btn Enable Blood"));
    gas = rt->AddToScene(std::make_unique<SceneObject>("Gas"))->Add<ClickScript>();
    brake = rt->AddToScene(std::make_unique<SceneObject>("Brake"))->Add<ClickScript>();
  }

  struct Built {
    SceneObject* root = nullptr;
    CarScript* script = nullptr;
    RigidBody* body = nullptr;
    std::vector<platform::WheelJoint*> joints;
  };
  struct Options {
    std::string name = "DemoCar";
    int joints = 2;
    bool fixedRotation = true;
    float rotation = 0;
    bool customCar = false;
    SceneObject* parent = nullptr;  // in the scene's roots when null
  };
  /// A car of the demo car's layout: the root carries the body and the wheel joints, children 0 and 1
  /// are the wheels. Held level by default (the root's body cannot turn).
  Built BuildScriptCar(Vec2 at, const Options& o) {
    auto root = std::make_unique<SceneObject>(o.name);
    root->layer = 12;
    root->transform().SetLocalPosition({at.x, at.y, 0});
    root->transform().SetLocalRotation(o.rotation);
    Built out;
    out.body = root->Add<RigidBody>();
    out.body->SetMass(20);
    out.body->SetFixedRotation(o.fixedRotation);
    root->Add<platform::BoxCollider>()->SetSize({2.6f, 0.5f});
    for (int i = 0; i < o.joints; ++i) {
      const float x = i == 0 ? 1.0f : (i == 1 ? -1.0f : 0.0f);
      SceneObject* w = root->CreateChild("Wheel" + std::to_string(i));
      w->layer = 13;
      w->transform().SetLocalPosition({x, -0.5f, 0});
      w->Add<RigidBody>()->SetMass(1.5f);
      auto* c = w->Add<platform::CircleCollider>();
      c->SetRadius(0.45f);
      c->SetFriction(1.2f);
      auto* j = root->Add<platform::WheelJoint>();
      j->SetConnectedBody(Ref<RigidBody>(w->Get<RigidBody>()));
      j->SetAnchor({x, -0.5f});
      j->SetMotor({0, 150});
      j->SetSuspension({0.7f, 4.0f, 90.0f});
      out.joints.push_back(j);
    }
    out.script = root->Add<CarScript>();
    out.script->customCar = o.customCar;
    out.script->ControlCar = {Ref<ClickScript>(gas), Ref<ClickScript>(brake)};
    out.script->p_HUD = Ref<SceneObject>(hudObject);
    out.script->p_LevelComplete = Ref<SceneObject>(result);
    out.root = o.parent ? o.parent->AddChild(std::move(root)) : rt->AddToScene(std::move(root));
    return out;
  }
  Built BuildScriptCar(Vec2 at) { return BuildScriptCar(at, Options{}); }

  /// One frame of one fixed step.
  void Step() { Frame(kStep); }
  void Steps(int n) {
    for (int i = 0; i < n; ++i) Step();
  }
  /// The first activation and the frame after it, when the blood button is found.
  void Start() { Steps(2); }

  SceneObject* hudObject = nullptr;
  SceneObject* hint = nullptr;
  SceneObject* switchBackground = nullptr;
  SceneObject* result = nullptr;
  SceneObject* blood = nullptr;
  ClickScript* gas = nullptr;
  ClickScript* brake = nullptr;
};

TEST_F(CarScriptTest, FirstActivationShowsTheHudAndCopiesTheMotors) {
  hudObject->SetActive(false);
  Built c = BuildScriptCar({0, 1}, {.joints = 3});
  c.joints[0]->SetMotor({-30, 150});
  c.joints[1]->SetMotor({-70, 150});
  EXPECT_FALSE(c.script->btnActiveBlood);
  Step();
  EXPECT_TRUE(hudObject->activeSelf());
  EXPECT_FALSE(result->activeSelf());
  EXPECT_TRUE(platform::Device::keepAwake);
  ASSERT_EQ(c.script->wheelJoints.size(), 3u);
  EXPECT_EQ(c.script->frontWheel.motorSpeed, -30.0f);
  EXPECT_EQ(c.script->backWheel.motorSpeed, -70.0f);
  EXPECT_TRUE(c.script->mojno);
  EXPECT_FLOAT_EQ(c.script->posYWheel, -0.5f);
  // The blood button is looked up one frame later.
  Step();
  EXPECT_EQ(c.script->btnActiveBlood.get(), blood);
}

TEST_F(CarScriptTest, TheDrivingLawStepByStep) {
  struct Case {
    const char* what;
    float start;     // back motor speed before the steps
    float rotation;  // the root's roll, held
    bool gas, brake;
    int steps;
    float expected;
  };
  const float pi = 3.1415927f;
  const float g10 = 9.8f * -pi * (10.0f / 180.0f) * 80.0f;  // nose up 10 degrees
  const float g80 = 9.8f * -pi * (80.0f / 180.0f) * 80.0f;  // nose up 80 degrees
  const float gDown90 = 9.8f * -pi * (-90.0f / 180.0f) * 80.0f;
  const Case cases[] = {
      {"rest, level, no input stays", 0, 0, false, false, 25, 0},
      {"gas from rest, one second", 0, 0, true, false, 50, -1500},
      {"gas is clamped at maxSpeed", -11990, 0, true, false, 5, -12000},
      {"coasting from -600 rises at 1000/s", -600, 0, false, false, 10, -600 + 1000 * 0.2f},
      {"coasting clamps at 0", -600, 0, false, false, 50, 0},
      {"coasting backwards falls to 0", 300, 0, false, false, 50, 0},
      {"brake at +500 stops at 0", 500, 0, false, true, 10, 0},
      {"brake at -5000 for 0.1 s, coasting too", -5000, 0, false, true, 5,
       -5000 + 12000 * 0.1f + 1000 * 0.1f},
      {"climbing 10 degrees: less gas", 0, 10, true, false, 10, -0.2f * (1500 + g10)},
      {"at rest nose up 10: the coasting holds it", 0, 10, false, false, 10, 0},
      {"at rest nose down 10: the coasting holds it", 0, -10, false, false, 10, 0},
      {"at rest nose up 80: rolls back", 0, 80, false, false, 5, -0.1f * (1000 + g80)},
      {"at rest nose down 80: rolls forward", 0, -80, false, false, 5, -0.1f * (-1000 - g80)},
      {"roll 270 is -90", 0, 270, false, false, 1, -0.02f * (-1000 + gDown90)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Built c = BuildScriptCar({0, 20}, {.joints = 3, .rotation = k.rotation});
    Start();
    c.script->backWheel.motorSpeed = k.start;
    gas->clickedIs = k.gas;
    brake->clickedIs = k.brake;
    float back = k.start;
    for (int i = 0; i < k.steps; ++i) {
      Step();
      // The front motor follows the back one a step behind; every further joint drives with it.
      EXPECT_EQ(c.script->frontWheel.motorSpeed, back);
      back = c.script->backWheel.motorSpeed;
      EXPECT_EQ(c.joints[1]->motor().motorSpeed, back);
      EXPECT_EQ(c.joints[0]->motor().motorSpeed, c.script->frontWheel.motorSpeed);
      EXPECT_EQ(c.joints[2]->motor().motorSpeed, back);
      EXPECT_EQ(c.joints[1]->motor().maxMotorTorque, 150.0f) << "the authored torque stays";
    }
    EXPECT_NEAR(c.script->backWheel.motorSpeed, k.expected, 0.5f);
    EXPECT_NEAR(c.script->angleCar, k.rotation > 180 ? k.rotation - 360 : k.rotation, 0.01f);
    gas->clickedIs = brake->clickedIs = false;
    blood->SetActive(true);  // the gas put it away; the next car looks it up again
    platform::Destroy(c.root);
    Step();
  }
}

TEST_F(CarScriptTest, TheFirstGasPutsTheHintsAway) {
  Ground();
  Built c = BuildScriptCar({0, 1});
  Start();
  Steps(5);
  EXPECT_TRUE(hint->activeSelf() && switchBackground->activeSelf() && blood->activeSelf());
  EXPECT_FALSE(c.script->isGas);
  gas->clickedIs = true;
  Step();
  EXPECT_TRUE(c.script->isGas);
  EXPECT_FALSE(hint->activeSelf()) << "the HUD's child 1";
  EXPECT_FALSE(switchBackground->activeSelf());
  EXPECT_FALSE(blood->activeSelf());
  // Brought back while the gas is held: the hint and the blood button go again, the background
  // switch only went at the first gas.
  hint->SetActive(true);
  switchBackground->SetActive(true);
  blood->SetActive(true);
  Step();
  EXPECT_FALSE(hint->activeSelf());
  EXPECT_FALSE(blood->activeSelf());
  EXPECT_TRUE(switchBackground->activeSelf());
  // Without gas nothing is touched.
  gas->clickedIs = false;
  hint->SetActive(true);
  Step();
  EXPECT_TRUE(hint->activeSelf());
}

TEST_F(CarScriptTest, WithoutTheBloodButtonTheCarDoesNotDrive) {
  Ground();
  platform::Destroy(blood);
  Step();
  Built c = BuildScriptCar({0, 1});
  gas->clickedIs = true;
  Steps(30);
  EXPECT_FALSE(c.script->btnActiveBlood);
  EXPECT_EQ(c.script->backWheel.motorSpeed, 0.0f);
  EXPECT_FALSE(c.script->isGas);
  EXPECT_TRUE(hint->activeSelf());
}

// The wheel objects are put back to their rest height when they stray: above by more than 0.39 on a
// car named with "Tank", by more than 1.1 on others, below by more than 0.5 on any. A custom car's
// wheels are left alone.
TEST_F(CarScriptTest, WheelsStrayingFromTheirRestHeightArePutBack) {
  struct Case {
    const char* name;
    bool customCar;
    float offset;
    bool putBack;
  };
  const Case cases[] = {
      {"Tank_1", false, 0.4f, true},   {"Tank_1", false, 0.3f, false}, {"DemoCar", false, 0.4f, false},
      {"DemoCar", false, 1.0f, false}, {"DemoCar", false, 1.2f, true}, {"DemoCar", false, -0.6f, true},
      {"Tank_1", false, -0.4f, false}, {"DemoCar", true, 1.5f, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.name << (k.customCar ? " (custom)" : "") << " offset " << k.offset);
    // Two wheel joints on further children; children 0 and 1 are plain markers, so only the rule
    // moves them.
    Built c = BuildScriptCar({0, 20}, {.name = k.name, .joints = 0, .customCar = k.customCar});
    SceneObject* marks[2] = {c.root->CreateChild("Mark0"), c.root->CreateChild("Mark1")};
    marks[0]->transform().SetLocalPosition({1, -0.5f, 0});
    marks[1]->transform().SetLocalPosition({-1, -0.4f, 0});
    for (int i = 0; i < 2; ++i) {
      SceneObject* w = c.root->CreateChild("Wheel" + std::to_string(i));
      w->Add<RigidBody>()->SetMass(1);
      auto* j = c.root->Add<platform::WheelJoint>();
      j->SetConnectedBody(Ref<RigidBody>(w->Get<RigidBody>()));
    }
    c.body->SetGravityScale(0);
    Start();
    ASSERT_EQ(c.script->wheelJoints.size(), 2u);
    EXPECT_EQ(c.script->mojno, !k.customCar);
    for (int i = 0; i < 2; ++i) {
      const platform::Vec3 rest = marks[i]->transform().localPosition();
      marks[i]->transform().SetLocalPosition({rest.x, rest.y + k.offset, 0});
      Step();
      const platform::Vec3 now = marks[i]->transform().localPosition();
      EXPECT_FLOAT_EQ(now.x, rest.x);
      EXPECT_FLOAT_EQ(now.y, k.putBack ? rest.y : rest.y + k.offset) << "child " << i;
      if (k.putBack) {
        EXPECT_FLOAT_EQ(now.z, -0.05f);
      }
    }
    platform::Destroy(c.root);
    Step();
  }
}

// Once the car has had gas, six checks 0.5 s apart that each find the car within 0.15 of the last
// place end the level; on level 7 it takes eight. Movement in between starts the count again. A car
// that never had gas stands as long as it likes: the player has not driven yet.
TEST_F(CarScriptTest, StuckChecksEndTheLevel) {
  struct Case {
    int level;
    float creep;  // how far the car is moved before every check
    bool hadGas;
    int checks;  // checks after which the level has ended (0: never within 12)
  };
  const Case cases[] = {{1, 0, true, 6},    {7, 0, true, 8},  {1, 0.1f, true, 6}, {1, 0.2f, true, 0},
                        {7, 0.2f, true, 0}, {1, 0, false, 0}, {7, 0, false, 0}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "level " << k.level << ", creeping " << k.creep << ", gas "
                                    << k.hadGas);
    hudObject->SetActive(true);
    Built c = BuildScriptCar({0, 30});
    c.script->numberLevel = k.level;
    c.body->SetGravityScale(0);
    for (auto& child : c.root->children()) child->Get<RigidBody>()->SetGravityScale(0);
    Start();
    c.script->isGas = k.hadGas;
    c.script->RunCheck();
    Steps(12);  // checks then fall in the middle of each half second below
    int endedAfter = 0;
    for (int check = 1; check <= 12 && !endedAfter; ++check) {
      if (k.creep > 0) {
        platform::Vec3 p = c.root->transform().position();
        c.root->transform().SetPosition(Vec2{p.x + k.creep, p.y});
      }
      Steps(25);  // 0.5 s
      if (c.body->bodyType() == platform::BodyType::Kinematic) endedAfter = check;
      if (!endedAfter) {
        EXPECT_TRUE(hudObject->activeSelf());
        EXPECT_FALSE(result->activeSelf());
      }
    }
    EXPECT_EQ(endedAfter, k.checks);
    if (k.checks) {
      EXPECT_FALSE(hudObject->activeSelf());
      EXPECT_TRUE(result->activeSelf());
      EXPECT_EQ(c.script->steps, k.level == 7 ? 8 : 6);
      // The check has stopped: nothing changes any more.
      result->SetActive(false);
      Steps(100);
      EXPECT_FALSE(result->activeSelf());
    } else {
      EXPECT_EQ(c.script->steps, 0);
    }
    platform::Destroy(c.root);
    result->SetActive(false);
    Step();
  }
}

TEST_F(CarScriptTest, ACarFarFromTheOriginEndsTheLevelAtTheNextCheck) {
  struct Case {
    Vec2 at;
    bool ends;
  };
  // Moving fast (so never stuck): only the distance from the origin can end the level.
  for (const Case& k : {Case{{8001, 0}, true}, Case{{-5700, -5700}, true}, Case{{7900, 0}, false}}) {
    SCOPED_TRACE(testing::Message() << k.at.x << ", " << k.at.y);
    hudObject->SetActive(true);
    Built c = BuildScriptCar(k.at);
    for (RigidBody* b : c.root->FindAllInChildren<RigidBody>()) b->SetGravityScale(0);
    Start();
    c.body->SetVelocity({0, 3});
    for (auto& child : c.root->children()) child->Get<RigidBody>()->SetVelocity({0, 3});
    c.script->RunCheck();
    Steps(24);
    EXPECT_FALSE(result->activeSelf());
    Steps(2);
    EXPECT_EQ(result->activeSelf(), k.ends);
    EXPECT_EQ(c.body->bodyType() == platform::BodyType::Kinematic, k.ends);
    EXPECT_EQ(c.script->steps, 0) << "it was moving";
    platform::Destroy(c.root);
    result->SetActive(false);
    Step();
  }
}

TEST_F(CarScriptTest, GetTotalMassOfAPlainAndACustomCar) {
  Built plain = BuildScriptCar({0, 10});
  EXPECT_FLOAT_EQ(plain.script->GetTotalMass(), 20 + 1.5f + 1.5f) << "root and its children";
  // A custom car: its children, plus every direct child of its parent (itself among them).
  auto group = std::make_unique<SceneObject>("Group");
  SceneObject* trailer = group->CreateChild("Trailer");
  trailer->Add<RigidBody>()->SetMass(7);
  group->CreateChild("Sign");  // no body: adds nothing
  SceneObject* groupRoot = rt->AddToScene(std::move(group));
  Built custom = BuildScriptCar({10, 10}, {.customCar = true, .parent = groupRoot});
  ASSERT_EQ(custom.root->parent(), groupRoot);
  EXPECT_FLOAT_EQ(custom.script->GetTotalMass(), (1.5f + 1.5f) + (7 + 20));
}

// Placed stands the car upright, stops its turning and pushes it up for one step with 300 × its
// mass (three times that for a "Locker"), divided by the time scale.
TEST_F(CarScriptTest, PlacedLaunchesTheCarUpright) {
  struct Case {
    const char* name;
    float timeScale;
    float factor;  // expected push relative to a plain car at time scale 1
  };
  float plainRise = 0;
  for (const Case& k : {Case{"DemoCar", 1, 1}, Case{"Locker_2", 1, 3}, Case{"DemoCar", 0.5f, 1}}) {
    SCOPED_TRACE(testing::Message() << k.name << " at time scale " << k.timeScale);
    // Slow motion shortens the step with the time scale, so one frame is still one step.
    platform::Time::scale = k.timeScale;
    platform::Time::fixedStep = kStep * k.timeScale;
    Built c = BuildScriptCar({0, 10}, {.name = k.name, .joints = 0, .fixedRotation = false, .rotation = 150});
    for (int i = 0; i < 2; ++i) c.root->CreateChild("Part" + std::to_string(i))->Add<RigidBody>()->SetMass(5);
    for (RigidBody* b : c.root->FindAllInChildren<RigidBody>()) b->SetGravityScale(0);
    Step();
    Step();
    c.body->SetAngularVelocity(90);
    ASSERT_FLOAT_EQ(c.script->GetTotalMass(), 30);
    c.script->Placed();
    EXPECT_FLOAT_EQ(c.root->transform().localRotation(), 0);
    EXPECT_FLOAT_EQ(c.body->angularVelocity(), 0);
    Step();
    // One step of the force on the root's own body: dv = F × dt / m. Divided by the time scale, the
    // push gives the same rise in slow motion's shorter step.
    const float rise = c.body->velocity().y;
    const float expected = 300.0f * 30 * k.factor / k.timeScale * platform::Time::fixedStep / 20;
    EXPECT_NEAR(rise, expected, expected * 0.02f);
    if (k.factor == 1 && k.timeScale == 1) plainRise = rise;
    if (k.factor == 3) {
      EXPECT_NEAR(rise, 3 * plainRise, plainRise * 0.05f) << "three times the plain car";
    }
    if (k.timeScale < 1) {
      EXPECT_NEAR(rise, plainRise, plainRise * 0.05f) << "the same launch in slow motion";
    }
    EXPECT_NEAR(c.root->transform().rotation(), 0, 0.5f);
    Steps(3);
    EXPECT_NEAR(c.body->velocity().y, rise, 0.01f) << "the push lasts one step";
    platform::Time::scale = 1;
    platform::Time::fixedStep = kStep;
    platform::Destroy(c.root);
    Step();
  }
}

// The shipped demo car on the real project physics: it stands on its wheels, drives forward with the
// gas, rolls to a stop without it and brakes harder than it coasts.
TEST_F(CarScriptTest, TheShippedDemoCarDrives) {
  platform::SpriteCatalog sprites;
  std::string error;
  ASSERT_TRUE(sprites.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art", &error)) << error;
  platform::ContentLibrary content(std::filesystem::path(SCRAPDRIVE_SOURCE_DIR) / "content");
  world->SetSettings(platform::ParsePhysicsSettings(content.project().physics));
  Ground(-50, 600, 0, 60);
  SceneObject* car = platform::Instantiate(content.Template("DemoCar"), Vec2{0, 1.3f}, 0.0f);
  auto* script = car->Get<CarScript>();
  ASSERT_NE(script, nullptr);
  EXPECT_EQ(car->Get<game::Car>(), nullptr) << "the demo car is no garage car";
  script->ControlCar = {Ref<ClickScript>(gas), Ref<ClickScript>(brake)};
  script->p_HUD = Ref<SceneObject>(hudObject);
  Steps(60);
  ASSERT_EQ(script->wheelJoints.size(), 2u);
  ASSERT_TRUE(script->mojno);
  const float restY = car->transform().position().y;
  EXPECT_NEAR(script->angleCar, 0, 1);

  gas->clickedIs = true;
  Steps(250);  // 5 s
  const float x5 = car->transform().position().x;
  const float speed = car->Get<RigidBody>()->velocity().x;
  std::printf("demo car: %.1f m in 5 s of gas, %.1f units/s, motor %.0f\n", x5, speed,
              script->backWheel.motorSpeed);
  EXPECT_GT(x5, 20) << "the gas drives it forward";
  EXPECT_GT(speed, 8);
  EXPECT_EQ(script->backWheel.motorSpeed, script->maxSpeed) << "at its top motor speed";
  EXPECT_LT(std::fabs(script->angleCar), 20) << "on its wheels";
  EXPECT_FALSE(hint->activeSelf());

  // Letting go: the motor winds down to 0 and the car rolls to a stop on its own.
  gas->clickedIs = false;
  int coastSteps = 0;
  while (script->backWheel.motorSpeed < 0 && coastSteps < 500) {
    Step();
    ++coastSteps;
  }
  // Coasting at 1000 per second, a little slower as the nose dips while the car slows (the slope term).
  EXPECT_NEAR(coastSteps * kStep, 2600.0f / 1000.0f, 0.3f);
  Steps(400);
  EXPECT_LT(std::fabs(car->Get<RigidBody>()->velocity().x), 0.3f);
  EXPECT_NEAR(car->transform().position().y, restY, 0.1f) << "standing on its wheels again";

  // Braking from top motor speed takes the motor to 0 faster than coasting.
  gas->clickedIs = true;
  Steps(150);
  gas->clickedIs = false;
  brake->clickedIs = true;
  int brakeSteps = 0;
  while (script->backWheel.motorSpeed < 0 && brakeSteps < 500) {
    Step();
    ++brakeSteps;
  }
  EXPECT_LT(brakeSteps, coastSteps / 5);
  brake->clickedIs = false;
}

}  // namespace
}  // namespace test
