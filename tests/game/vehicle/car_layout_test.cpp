// Every shipped car template, the inscription car included, keeps the car's membership rule: a
// collider is part of the car when its object's parent carries the Car, so every solid collider sits on
// a direct child of the root, and the root's own body is a light one without colliders. The whole mass
// then shows in GetTotalMass, and each car drives as its figures below say.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "game/common/types.h"
#include "game/enemies/player.h"
#include "game/progress/progress.h"
#include "game/startup/startup.h"
#include "game/vehicle/car_script.h"
#include "game/vehicle/parts.h"
#include "platform/content/content.h"
#include "platform/core/math.h"
#include "platform/render/sprite.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace test {
namespace {

using game::PartName;
using platform::SceneObject;

// Solid colliders that may sit deeper than a direct child of the root, by their path below it: the
// saw's disc hangs on its holder's wheel joint and is no part of the car's outline (a gun's range area
// is a trigger, and the driver's limbs are the driver's own, below).
const std::set<std::string> kDeepColliderExceptions = {"SawHolder/Disc"};

// Whether an object is one of the driver's limbs (or the driver): the driver rides in the car but is no
// part of it, so its bodies neither count in the car's mass nor stand on the ground as the car does.
bool OfTheDriver(const platform::SceneObject& o) { return o.FindInParents<game::Player>() != nullptr; }

// Cars driven by CarScript (the title screen's demo car) are exempt from every rule here: they are no
// Car, nothing takes their colliders for the player's car, and their root carries the body and the
// wheel joints itself. Each is checked to be exactly that (ScriptCarsAreExemptAndCarryNoCar).
const std::set<std::string> kScriptCars = {"DemoCar"};

// The root's own body only carries the others through its weld; it stays a small share of the car.
constexpr float kLightRootShare = 0.05f;

class CarLayoutTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    game::RegisterStartupTypes();
    std::string error;
    ASSERT_TRUE(sprites_.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art", &error)) << error;
    content_ = std::make_unique<platform::ContentLibrary>(kContent);
    world->SetSettings(platform::ParsePhysicsSettings(content_->project().physics));
  }
  void TearDown() override {
    game::InputController::gas = false;
    VehicleTest::TearDown();
  }

  // Every template whose root carries a Car, by name.
  std::vector<std::string> CarTemplates() {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(kContent / "templates")) {
      if (entry.path().extension() != ".json") continue;
      // Read as plain JSON first: only car templates are built, other templates need other systems.
      platform::Json doc = platform::ReadJsonFile(entry.path(), entry.path().filename().string());
      bool isCar = false;
      for (auto& c : doc.value("components", platform::Json::array()))
        isCar = isCar || c.value("type", "") == "Car";
      if (isCar) names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The path of `o` below `root`.
  static std::string PathBelow(const SceneObject& o, const SceneObject& root) {
    std::string path;
    for (const SceneObject* p = &o; p && p != &root; p = p->parent())
      path = path.empty() ? p->name : p->name + "/" + path;
    return path;
  }

  const std::filesystem::path kContent = std::filesystem::path(SCRAPDRIVE_SOURCE_DIR) / "content";
  platform::SpriteCatalog sprites_;
  std::unique_ptr<platform::ContentLibrary> content_;
};

TEST_F(CarLayoutTest, EverySolidColliderIsOnADirectChildOfTheRoot) {
  std::vector<std::string> cars = CarTemplates();
  for (const char* expected : {"Car_1", "Car_2", "Car_3", "Texto"})
    EXPECT_NE(std::find(cars.begin(), cars.end(), expected), cars.end()) << expected;
  for (const std::string& name : cars) {
    SCOPED_TRACE(name);
    const SceneObject& root = content_->Template(name);
    for (platform::Collider* c : root.FindAllInChildren<platform::Collider>(true)) {
      if (c->isTrigger()) continue;
      const SceneObject& o = c->object();
      std::string path = PathBelow(o, root);
      if (OfTheDriver(o)) {
        EXPECT_NE(o.parent(), &root) << path << ": a driver's limb would count as a part of the car";
        EXPECT_NE(o.tag, "CAR") << path;
        EXPECT_EQ(o.layer, game::layers::kDriver) << path;
        continue;
      }
      EXPECT_NE(&o, &root) << "the root carries a solid collider";
      if (&o == &root || kDeepColliderExceptions.count(path)) continue;
      EXPECT_EQ(o.parent(), &root) << path << " is no direct child of the root";
      if (o.parent() != &root) continue;
      EXPECT_NE(o.Get<platform::RigidBody>(), nullptr) << path << " has no body of its own";
      EXPECT_EQ(o.tag, "CAR") << path;
      EXPECT_TRUE(o.layer == 12 || o.layer == 13) << path << " on layer " << o.layer;
    }
  }
}

TEST_F(CarLayoutTest, ScriptCarsAreExemptAndCarryNoCar) {
  const std::vector<std::string> cars = CarTemplates();
  std::set<std::string> scriptCars;
  for (auto& entry : std::filesystem::directory_iterator(kContent / "templates")) {
    if (entry.path().extension() != ".json") continue;
    platform::Json doc = platform::ReadJsonFile(entry.path(), entry.path().filename().string());
    for (auto& c : doc.value("components", platform::Json::array()))
      if (c.value("type", "") == "CarScript") scriptCars.insert(entry.path().stem().string());
  }
  EXPECT_EQ(scriptCars, kScriptCars) << "a car driven by CarScript is listed as exempt, and only those";
  for (const std::string& name : kScriptCars) {
    SCOPED_TRACE(name);
    EXPECT_EQ(std::find(cars.begin(), cars.end(), name), cars.end()) << "an exempt car is no Car";
    const SceneObject& root = content_->Template(name);
    EXPECT_TRUE(root.FindAllInChildren<game::Car>(true).empty()) << "no Car anywhere in it";
    EXPECT_NE(root.Get<game::CarScript>(), nullptr);
    EXPECT_NE(root.tag, "CAR");
    EXPECT_GE(root.GetAll<platform::WheelJoint>().size(), 2u) << "its wheel joints sit on the root";
  }
}

TEST_F(CarLayoutTest, TheRootIsALightBodyWeldedToTheCar) {
  Ground(-50, 50, 0, 4);
  for (const std::string& name : CarTemplates()) {
    SCOPED_TRACE(name);
    SceneObject* car = platform::Instantiate(content_->Template(name), platform::Vec2{0, 1.5f}, 0.0f);
    Frame();
    auto* rootBody = car->Get<platform::RigidBody>();
    ASSERT_NE(rootBody, nullptr) << "the root keeps a body: tilt, roll angle and camera read it";
    float whole = 0;
    int counted = 0;
    for (platform::RigidBody* b : car->FindAllInChildren<platform::RigidBody>()) {
      if (OfTheDriver(b->object())) continue;
      whole += b->mass();
      if (b->object().parent() == car) ++counted;
    }
    EXPECT_LE(rootBody->mass(), whole * kLightRootShare) << "the root's body is light";

    // GetTotalMass skips the root and truncates each child's mass, so it may lose the root's mass and
    // less than a kilogram per counted body.
    const int total = car->Get<game::Car>()->GetTotalMass();
    std::printf("%s: GetTotalMass %d, whole mass %.2f, root %.2f\n", name.c_str(), total, whole,
                rootBody->mass());
    EXPECT_LE(static_cast<float>(total), whole);
    EXPECT_GE(static_cast<float>(total), whole - rootBody->mass() - static_cast<float>(counted));

    // The root is welded to a child that carries the car's weight.
    bool welded = false;
    for (platform::FixedJoint* j : car->FindAllInChildren<platform::FixedJoint>()) {
      platform::RigidBody* a = j->body();
      platform::RigidBody* b = j->connectedBody.get();
      platform::RigidBody* other = a == rootBody ? b : (b == rootBody ? a : nullptr);
      if (other && other->object().parent() == car && other->mass() >= whole * 0.3f) welded = true;
    }
    EXPECT_TRUE(welded) << "no fixed joint from the root to the chassis";

    // The body the empty-tank rule reads is a part of the car, not the light root.
    game::Car* c = car->Get<game::Car>();
    ASSERT_TRUE(c->corpus);
    EXPECT_EQ(c->corpus->object().parent(), car) << "corpus is the chassis";
    platform::Destroy(car);
    Frame();
  }
}

// A wheel joint's spring is solved once per physics step; sprung faster than half the step rate it
// overshoots, and a hard push (a limb caught by the saw's disc) then throws the car kilometres away.
TEST_F(CarLayoutTest, EverySpringIsSlowerThanHalfThePhysicsStepRate) {
  const float limit = 0.5f / content_->project().fixedStep;
  for (const std::string& name : CarTemplates()) {
    SceneObject* car = platform::Instantiate(content_->Template(name), platform::Vec2{0, 1.5f}, 0.0f);
    for (platform::WheelJoint* j : car->FindAllInChildren<platform::WheelJoint>())
      EXPECT_LT(j->suspension().frequency, limit) << name << ": " << PathBelow(j->object(), *car);
    platform::Destroy(car);
    Frame();
  }
}

// The tilt buttons push on the root's body: a torque there turns the whole car with it.
TEST_F(CarLayoutTest, ATorqueOnTheRootTurnsTheWholeCar) {
  for (const std::string& name : CarTemplates()) {
    SCOPED_TRACE(name);
    SceneObject* car = platform::Instantiate(content_->Template(name), platform::Vec2{0, 40}, 0.0f);
    Frame();
    auto* root = car->Get<platform::RigidBody>();
    game::Car* c = car->Get<game::Car>();
    // Each part's own turn in the car (the armor plates stand upright): the parts keep it.
    std::map<const SceneObject*, float> built;
    for (auto& child : car->children())
      built[child.get()] = platform::DeltaAngle(car->transform().rotation(), child->transform().rotation());
    for (int i = 0; i < 6; ++i) {  // a tenth of a second of a tilt button held, counter-clockwise
      root->ApplyTorque(static_cast<float>(c->GetTotalMass()) * 50.0f);
      Frame();
    }
    const float turned = platform::DeltaAngle(0, car->transform().rotation());
    EXPECT_GT(turned, 1.0f) << "the root did not turn";
    for (auto& child : car->children()) {
      if (!child->Get<platform::RigidBody>() || child->layer != 12) continue;
      EXPECT_NEAR(platform::DeltaAngle(car->transform().rotation(), child->transform().rotation()),
                  built[child.get()], 0.5f)
          << child->name << " did not turn with the root";
    }
    platform::Destroy(car);
    Frame();
  }
}

// Each garage car settled on flat ground at every suspension stage, with no armor and no gun and with
// every plate and the gun: it stands on both wheels with a visible gap under its chassis, and the
// softer stages sag more than the stiffest without reaching the body.
constexpr float kRestingGap = 0.15f;        // metres of air under the lowest chassis collider, at least
constexpr float kWheelOnGround = 0.03f;     // a wheel's lowest point at most this far above the ground
constexpr float kVisibleSoftening = 0.04f;  // stage 0 sits at least this much lower than the top stage

TEST_F(CarLayoutTest, EveryCarStandsOnItsWheelsAtEverySuspensionStage) {
  Ground(-50, 50, 0, 4);
  for (const std::string& name : CarTemplates()) {
    const SceneObject& tmpl = content_->Template(name);
    const game::Stabs* stabs = nullptr;
    for (const game::Stabs* st : tmpl.FindAllInChildren<game::Stabs>(true)) stabs = st;
    if (!stabs) continue;  // the inscription car has no suspension to tune
    const game::Car* carDef = tmpl.Get<game::Car>();
    const int armors = static_cast<int>(carDef->armors.size()),
              weapons = static_cast<int>(carDef->weapons.size());
    for (bool equipped : {false, true}) {
      float gapAt[16] = {};
      for (int stage = 0; stage <= stabs->countStage && stage < 16; ++stage) {
        SCOPED_TRACE(testing::Message()
                     << name << " suspension " << stage << (equipped ? " armored, gun" : ""));
        game::WriteStage(name, PartName::Stabs, stage);
        game::WriteStage(name, PartName::Armor, equipped ? armors : 0);
        game::WriteStage(name, PartName::Weapon, equipped ? weapons : 0);
        SceneObject* car = platform::Instantiate(tmpl, platform::Vec2{0, 1.1f}, 0.0f);
        Frames(240);
        float lowest = 1e9f, wheelLowest[2] = {1e9f, 1e9f};
        int wheels = 0;
        for (platform::Collider* c : car->FindAllInChildren<platform::Collider>()) {
          if (c->isTrigger() || OfTheDriver(c->object())) continue;
          const platform::Transform& t = c->object().transform();
          if (auto* circle = dynamic_cast<platform::CircleCollider*>(c)) {
            if (c->object().layer != 13) continue;  // a saw's disc
            if (wheels < 2) wheelLowest[wheels] = t.TransformPoint(circle->offset()).y - circle->radius();
            ++wheels;
            continue;
          }
          std::vector<platform::Vec2> pts;
          if (auto* box = dynamic_cast<platform::BoxCollider*>(c)) {
            const platform::Vec2 h{box->size().x / 2, box->size().y / 2}, o = box->offset();
            pts = {{o.x - h.x, o.y - h.y},
                   {o.x + h.x, o.y - h.y},
                   {o.x + h.x, o.y + h.y},
                   {o.x - h.x, o.y + h.y}};
          } else if (auto* poly = dynamic_cast<platform::PolygonCollider*>(c)) {
            pts = poly->points();
          }
          for (platform::Vec2 p : pts) lowest = std::min(lowest, t.TransformPoint(p).y);
        }
        ASSERT_EQ(wheels, 2);
        std::printf("%s suspension %d%s: gap under the chassis %.3f m, wheels' lowest %.3f %.3f\n",
                    name.c_str(), stage, equipped ? " (armor, gun)" : "", lowest, wheelLowest[0],
                    wheelLowest[1]);
        EXPECT_GE(lowest, kRestingGap) << "the chassis sags onto the ground";
        for (float w : wheelLowest) EXPECT_LE(w, kWheelOnGround) << "a wheel hangs in the air";
        EXPECT_LT(std::fabs(car->Get<platform::RigidBody>()->velocity().y), 0.05f) << "not at rest";
        gapAt[stage] = lowest;
        platform::Destroy(car);
        Frame();
      }
      EXPECT_LT(gapAt[0] + kVisibleSoftening, gapAt[stabs->countStage])
          << name << ": the softest suspension sags no more than the stiffest";
    }
  }
}

// The driving figures of each car on flat ground, measured when the cars were rebuilt and again when
// the stock suspension was stiffened to stand clear of the ground (a launch then takes about 8%
// longer): seconds to reach 10 units/s from a standing start, and the top speed, with a 10% tolerance.
struct Figure {
  const char* car;
  const char* what;  // "to10" or "top"
  PartName part;     // the stage that varies (the others: engine 4 for top speed, else 0)
  int stage;
  float expected;
};

class CarFiguresTest : public CarLayoutTest {
 protected:
  using Drive = GasRun;
  Drive DriveFlat(const std::string& name, int engine, int transmission, float seconds) {
    game::WriteStage(name, PartName::Engine, engine);
    game::WriteStage(name, PartName::Transmission, transmission);
    game::WriteStage(name, PartName::Wheel, 0);
    game::WriteStage(name, PartName::Stabs, 0);
    SceneObject* car = platform::Instantiate(content_->Template(name), platform::Vec2{0, 1.3f}, 0.0f);
    return HoldGasThenRemove(car, seconds);
  }
};

TEST_F(CarFiguresTest, EachCarDrivesAsMeasured) {
  Ground(-50, 1500, 0, 60);
  // The inscription car has no tuning parts: its one drive stands for every stage. It starts gently
  // (a gas rate of 700) so that it does not rear up and roll on launches and crests.
  const Figure figures[] = {
      {"Car_1", "to10", PartName::Engine, 0, 5.48f},
      {"Car_1", "to10", PartName::Engine, 4, 2.32f},
      {"Car_1", "top", PartName::Transmission, 0, 15.75f},
      {"Car_1", "top", PartName::Transmission, 5, 31.38f},
      {"Car_2", "to10", PartName::Engine, 0, 4.52f},
      {"Car_2", "to10", PartName::Engine, 4, 1.95f},
      {"Car_2", "top", PartName::Transmission, 0, 18.12f},
      {"Car_2", "top", PartName::Transmission, 5, 34.74f},
      {"Car_3", "to10", PartName::Engine, 0, 4.73f},
      {"Car_3", "to10", PartName::Engine, 4, 2.05f},
      {"Car_3", "top", PartName::Transmission, 0, 16.58f},
      {"Car_3", "top", PartName::Transmission, 5, 31.25f},
      {"Texto", "to10", PartName::Engine, 0, 2.53f},
      {"Texto", "top", PartName::Transmission, 0, 15.46f},
  };
  for (const Figure& f : figures) {
    const bool top = std::string(f.what) == "top";
    SCOPED_TRACE(testing::Message() << f.car << " " << f.what << " at " << game::PartWord(f.part) << " "
                                    << f.stage);
    Drive d = top ? DriveFlat(f.car, 4, f.stage, 12) : DriveFlat(f.car, f.stage, 0, 8);
    float measured = top ? d.topSpeed : d.secondsTo10;
    std::printf("%s %s %s %d: %.3f\n", f.car, f.what, std::string(game::PartWord(f.part)).c_str(), f.stage,
                measured);
    EXPECT_TRUE(d.upright);
    ASSERT_GT(measured, 0) << "never reached 10 units/s";
    EXPECT_NEAR(measured, f.expected, f.expected * 0.1f);
  }
}

}  // namespace
}  // namespace test
