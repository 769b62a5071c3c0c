// The car gun, its bullets and the armor plates in a real world, with the shipped car and bullet
// templates: when the gun fires and how hard, how a bullet ends, how plates soak up hits and break off,
// and that every car's weapon and armor stages show the right number of working guns and plates.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/enemies/bullet.h"
#include "game/enemies/enemy.h"
#include "game/progress/progress.h"
#include "game/vehicle/armor.h"
#include "game/vehicle/car.h"
#include "game/vehicle/weapon_gun.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/render/animator.h"
#include "platform/render/particles.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/trail.h"
#include "tests/game/level_run_fixture.h"

namespace test {
namespace {

using game::PartName;
using platform::RigidBody;
using platform::SceneObject;
using platform::Vec2;

constexpr float kFrame = 1.0f / 60.0f;

class CarWeaponsTest : public LevelRunFixture {
 protected:
  void TearDown() override {
    platform::Time::scale = 1;
    platform::Time::fixedStep = 0.02f;
    LevelRunFixture::TearDown();
  }

  void Frame(float dt = kFrame) { runtime_->Frame(dt); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  /// Slow motion as the game sets it: the time scale and the fixed step together.
  static void SetTimeScale(float scale) {
    platform::Time::scale = scale;
    platform::Time::fixedStep = 0.02f * scale;
  }

  /// A shipped car at the given weapon and armor stages.
  SceneObject* PlaceCar(const std::string& name, int weapon, int armor, Vec2 at) {
    game::WriteStage(name, PartName::Weapon, weapon);
    game::WriteStage(name, PartName::Armor, armor);
    return platform::Instantiate(content_->Template(name), at, 0.0f);
  }
  /// Every body of the car moves at `v`.
  static void Launch(SceneObject* car, Vec2 v) {
    for (RigidBody* b : car->FindAllInChildren<RigidBody>()) b->SetVelocity(v);
  }
  /// A small dynamic box on `layer` that falls like the car (both start in the air).
  SceneObject* Target(Vec2 at, int layer, Vec2 velocity = {}) {
    auto o = std::make_unique<SceneObject>("Target");
    o->layer = layer;
    o->transform().SetLocalPosition({at.x, at.y, 0});
    auto* body = o->Add<RigidBody>();
    body->SetMass(1);
    body->SetVelocity(velocity);
    o->Add<platform::BoxCollider>()->SetSize({0.4f, 0.4f});
    return runtime_->AddToScene(std::move(o));
  }
  /// Removes the cars (and with them their guns' pending shots), then every bullet and test object.
  void Clear() {
    for (auto* c : platform::FindAll<game::Car>()) platform::Destroy(&c->object());
    Frame();
    for (SceneObject* o : roots_) platform::Destroy(o);
    roots_.clear();
    for (auto* b : platform::FindAll<game::BulletPlayer>()) platform::Destroy(&b->object());
    Frame();
  }
  std::vector<SceneObject*> roots_;
};

// Where a target sits in the gun's range, from the car root: ahead and below the bullets' line (the car
// and the targets fall together while the bullets, without gravity, keep their height).
constexpr Vec2 kInRange{8, -0.5f};

TEST_F(CarWeaponsTest, TheGunFiresAtTargetLayersOnlyAndOncePerReloadTime) {
  struct Case {
    int layer;
    bool fires;
  };
  const Case cases[] = {{8, true},   {9, true},   {10, true},  {11, true},  {15, true},
                        {21, true},  {0, false},  {12, false}, {13, false}, {14, false},
                        {16, false}, {18, false}, {22, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "layer " << c.layer);
    SceneObject* car = PlaceCar("Car_1", 1, 0, {0, 200});
    // A crowd: five colliders in range at once still give one shot per reload time.
    for (int i = 0; i < 5; ++i) roots_.push_back(Target({kInRange.x + i * 0.6f, 200 + kInRange.y}, c.layer));
    auto* gun = car->FindInChildren<game::WeaponGun>();
    ASSERT_NE(gun, nullptr);
    std::vector<double> shots;
    int fired = 0;
    for (int i = 0; i < 6 * 60; ++i) {
      Frame();
      if (gun->shotsFired() != fired) {
        fired = gun->shotsFired();
        shots.push_back(platform::Time::now);
      }
    }
    if (!c.fires) {
      EXPECT_TRUE(shots.empty());
    } else {
      EXPECT_GE(shots.size(), 4u);
      for (std::size_t i = 1; i < shots.size(); ++i) {
        const double gap = shots[i] - shots[i - 1];
        // Reload 1 s plus the attempt's random 0..0.1 s, seen at whole frames.
        EXPECT_GE(gap, 1.0 - 1e-6);
        EXPECT_LE(gap, 1.1 + 2 * kFrame);
      }
    }
    Clear();
  }
}

// The reload runs while nothing is in range, so the first figure to come in range after a quiet stretch
// is shot at once; something that leaves the target layers while in range is shot no more.
TEST_F(CarWeaponsTest, AGunReadyAfterAQuietStretchShootsAtOnceAndStopsWhenItsTargetLeavesTheLayers) {
  SceneObject* car = PlaceCar("Car_1", 1, 0, {0, 200});
  auto* gun = car->FindInChildren<game::WeaponGun>();
  ASSERT_NE(gun, nullptr);
  auto* body = car->Get<RigidBody>();
  ASSERT_NE(body, nullptr);
  for (int i = 0; i < 3 * 60; ++i) Frame();
  ASSERT_EQ(gun->shotsFired(), 0) << "nothing in range";
  const platform::Vec3 at = car->transform().position();
  SceneObject* target = Target({at.x + kInRange.x, at.y + kInRange.y}, 8, body->velocity());
  target->Get<RigidBody>()->SetMass(1000);  // the bullets do not knock it out of range
  roots_.push_back(target);
  const double arrived = platform::Time::now;
  while (gun->shotsFired() == 0 && platform::Time::now < arrived + 1.0) Frame();
  ASSERT_EQ(gun->shotsFired(), 1);
  EXPECT_LE(platform::Time::now - arrived, 0.1 + 3 * kFrame) << "no reload to wait for";
  target->layer = 0;  // the default layer, which the gun's area still sees
  for (int i = 0; i < 3 * 60; ++i) Frame();
  EXPECT_EQ(gun->shotsFired(), 1);
  Clear();
}

// Every enemy the levels place stands with its trigger area on a layer the gun fires at: a standing
// figure's limbs are out of the simulation, so its root is all the gun can see of it.
TEST_F(CarWeaponsTest, EveryShippedEnemyStandsOnALayerTheGunFiresAt) {
  for (const char* name : {"Zombie", "Trooper", "Trooper_OnCar", "FlyMeat"}) {
    const SceneObject& figure = content_->Template(name);
    ASSERT_NE(figure.Get<game::Enemy>(), nullptr) << name;
    EXPECT_TRUE(game::WeaponGun::IsTarget(figure.layer)) << name << " stands on layer " << figure.layer;
  }
}

// The push along the gun's axis is 180 divided by the time scale, plus the car body's horizontal speed.
TEST_F(CarWeaponsTest, TheShotPushesAlongTheAxisByTheTimeScaleAndAddsTheCarsSpeed) {
  struct Case {
    float scale;
    float carSpeed;
    float expectedX;
  };
  for (const Case& c : {Case{1, 0, 180}, Case{1, 10, 190}, Case{0.125f, 0, 1440}}) {
    SCOPED_TRACE(testing::Message() << "time scale " << c.scale << ", car at " << c.carSpeed);
    SetTimeScale(c.scale);
    SceneObject* car = PlaceCar("Car_1", 1, 0, {0, 200});
    Launch(car, {c.carSpeed, 0});
    roots_.push_back(Target({kInRange.x, 200 + kInRange.y}, 8, {c.carSpeed, 0}));
    auto* gun = car->FindInChildren<game::WeaponGun>();
    ASSERT_NE(gun, nullptr);
    int frames = 0;
    while (gun->shotsFired() == 0 && frames++ < 2000) Frame();
    ASSERT_EQ(gun->shotsFired(), 1);
    auto* bullet = platform::FindFirst<game::BulletPlayer>();
    ASSERT_NE(bullet, nullptr);
    EXPECT_EQ(bullet->object().tag, "BULLET_PLAYER");
    auto* body = bullet->Get<RigidBody>();
    const Vec2 momentum = body->velocity() * body->mass();
    const Vec2 axis = gun->transform().right();
    EXPECT_NEAR(momentum.x, c.expectedX, 0.5f);
    EXPECT_NEAR(momentum.x, axis.x * 180 / c.scale + gun->bodyCar->velocity().x, 0.05f);
    EXPECT_NEAR(momentum.y, axis.y * 180 / c.scale, 0.05f);
    Clear();
    SetTimeScale(1);
  }
}

// A bullet that leaves the 28 m circle around the car switches off at once, before its 0.8 s are up;
// one that stays near (it hits a wall) switches off at 0.8 s. Either fades over 34 frames and goes 1 s
// later.
TEST_F(CarWeaponsTest, ABulletSwitchesOffFarAwayOrAfterItsTimeThenFadesAndGoes) {
  for (bool wall : {false, true}) {
    SCOPED_TRACE(wall ? "a wall ahead" : "open sky");
    SceneObject* car = PlaceCar("Car_1", 1, 0, {0, 200});
    roots_.push_back(Target({kInRange.x, 200 + kInRange.y}, 8));
    auto* gun = car->FindInChildren<game::WeaponGun>();
    ASSERT_NE(gun, nullptr);
    while (gun->shotsFired() == 0) Frame();
    const double shotAt = platform::Time::now;
    auto* bullet = platform::FindFirst<game::BulletPlayer>();
    ASSERT_NE(bullet, nullptr);
    platform::Ref<SceneObject> go(&bullet->object());
    if (wall) {
      auto w = std::make_unique<SceneObject>("Wall");
      w->transform().SetLocalPosition({go->transform().position().x + 3, go->transform().position().y, 0});
      w->Add<platform::BoxCollider>()->SetSize({0.5f, 20});
      roots_.push_back(runtime_->AddToScene(std::move(w)));
    }
    auto* trail = go->Get<platform::Trail>();
    auto* sprite = go->Get<platform::SpriteRenderer>();
    const float trailTime = trail->time;
    auto distance = [&] {
      const auto a = car->transform().position(), b = go->transform().position();
      return std::hypot(a.x - b.x, a.y - b.y);
    };
    while (!bullet->disabled()) {
      EXPECT_LE(distance(), game::BulletPlayer::kMaxDistance);
      Frame();
      ASSERT_LT(platform::Time::now - shotAt, 1.0);
    }
    const double age = platform::Time::now - shotAt;
    if (wall) {
      EXPECT_LE(distance(), game::BulletPlayer::kMaxDistance);
      EXPECT_NEAR(age, 0.8, kFrame + 1e-6);
    } else {
      EXPECT_GT(distance(), game::BulletPlayer::kMaxDistance);
      EXPECT_LT(age, 0.8);
    }
    EXPECT_FALSE(go->Get<platform::BoxCollider>()->enabled());
    EXPECT_FALSE(go->Get<platform::CircleCollider>()->enabled());
    EXPECT_FALSE(go->FindInChildren<platform::ParticleEmitter>()->isEmitting());
    // The fade: alpha 1, 0.97, ... while above 0, one step a frame.
    std::vector<float> alphas{sprite->color.a};
    for (;;) {
      Frame();
      if (sprite->color.a == alphas.back()) break;
      alphas.push_back(sprite->color.a);
    }
    ASSERT_EQ(alphas.size(), 34u);
    EXPECT_FLOAT_EQ(alphas.front(), 1);
    EXPECT_NEAR(alphas.back(), 0.01f, 1e-4f);
    EXPECT_NEAR(trail->time, trailTime - 34 * 0.001f, 1e-5f);
    const double fadedAt = platform::Time::now - kFrame;
    while (go) Frame();
    EXPECT_NEAR(platform::Time::now - fadedAt, 1.0, 2 * kFrame + 1e-6);
    Clear();
  }
}

// ---- Armor plates, on a stand-in for the car: a static anchor with the plate welded to it, and
// blocks whose colliders are switched on and off to touch it again and again.

class ArmorTest : public CarWeaponsTest {
 protected:
  struct Plate {
    SceneObject* anchor;
    SceneObject* plate;
    game::Armor* armor;
    RigidBody* body;
  };
  /// A plate like the shipped ones (its mass, size and endurance from Car_1's first plate), welded at
  /// (0, 1) to a static anchor.
  Plate MakePlate() {
    const SceneObject& shipped = content_->Template("Car_1").transform().Child("Armor_0")->object();
    auto root = std::make_unique<SceneObject>("Anchor");
    root->transform().SetLocalPosition({0, 1, 0});
    root->Add<RigidBody>()->SetBodyType(platform::BodyType::Static);
    SceneObject* p = root->CreateChild("Plate");
    p->tag = "CAR";
    p->layer = 12;
    auto* body = p->Add<RigidBody>();
    body->SetMass(shipped.Get<RigidBody>()->mass());
    p->Add<platform::BoxCollider>()->SetSize({0.7f, 0.2f});
    p->Add<platform::FixedJoint>()->SetConnectedBody(platform::Ref<RigidBody>(root->Get<RigidBody>()));
    auto* armor = p->Add<game::Armor>();
    armor->endurance = shipped.Get<game::Armor>()->endurance;
    SceneObject* anchor = runtime_->AddToScene(std::move(root));
    roots_.push_back(anchor);
    return {anchor, p, armor, body};
  }
  /// A static block under the plate, just touching its underside, collider off until Touch.
  platform::Collider* Block(const std::string& tag) {
    auto o = std::make_unique<SceneObject>("Block");
    o->tag = tag;
    o->transform().SetLocalPosition({0, 0.655f, 0});
    auto* c = o->Add<platform::BoxCollider>();
    c->SetSize({2, 0.5f});
    c->SetEnabled(false);
    roots_.push_back(runtime_->AddToScene(std::move(o)));
    return c;
  }
  /// One contact of the block with the plate: on for a step, then off again.
  void Touch(platform::Collider* block) {
    block->SetEnabled(true);
    RunSteps(1);
    block->SetEnabled(false);
    RunSteps(1);
  }
  /// Frames until `n` more physics steps have run.
  void RunSteps(int n) {
    const double until = platform::Time::fixedNow + n * platform::Time::fixedStep - 1e-6;
    while (platform::Time::fixedNow < until) Frame();
  }
  /// The plate's largest upward speed over the next few steps.
  float UpwardKick(RigidBody* body) {
    float most = -1e9f;
    for (int i = 0; i < 3; ++i) {
      RunSteps(1);
      most = std::max(most, body->velocity().y);
    }
    return most;
  }
};

TEST_F(ArmorTest, GroundContactsWearThePlateDownAndOtherContactsDoNot) {
  Plate p = MakePlate();
  ASSERT_EQ(p.armor->endurance, 30);
  platform::Collider* stone = Block("Untagged");
  for (int i = 0; i < 5; ++i) Touch(stone);
  EXPECT_EQ(p.armor->endurance, 30) << "an untagged contact does nothing";
  platform::Collider* ground = Block("GROUND");
  for (int i = 0; i < 29; ++i) Touch(ground);
  EXPECT_EQ(p.armor->endurance, 1);
  EXPECT_FALSE(p.armor->broken());
  EXPECT_TRUE(p.armor->fj2d);
  EXPECT_EQ(p.plate->parent(), p.anchor);
  Touch(ground);
  EXPECT_EQ(p.armor->endurance, 0);
  EXPECT_TRUE(p.armor->broken());
  EXPECT_FALSE(p.armor->fj2d) << "the joint is gone";
  EXPECT_EQ(p.plate->parent(), nullptr) << "the plate left the car's hierarchy";
  EXPECT_GT(p.body->velocity().y, 3) << "and was pushed off";
}

// A trooper's bullet (the shipped template) costs the plate its `damage`: 1 leaves it on, 50 breaks a
// fresh plate at once.
TEST_F(ArmorTest, ATroopersBulletCostsThePlateItsDamage) {
  struct Case {
    int damage, endurance;
    bool broken;
  };
  for (Case c : {Case{1, 29, false}, Case{50, -20, true}}) {
    SCOPED_TRACE(testing::Message() << "damage " << c.damage);
    Plate p = MakePlate();
    SceneObject* b = platform::Instantiate(content_->Template("Bullet"), Vec2{-1.5f, 1}, 0.0f);
    roots_.push_back(b);
    ASSERT_EQ(b->tag, "BULLET");
    b->Get<game::Bullet>()->damage = c.damage;
    auto* body = b->Get<RigidBody>();
    body->SetGravityScale(0);
    body->SetVelocity({15, 0});  // a third of the plate's width a step
    Frames(20);
    EXPECT_TRUE(b->Get<game::Bullet>()->stopped()) << "the bullet never reached the plate";
    EXPECT_EQ(p.armor->endurance, c.endurance);
    EXPECT_EQ(p.armor->broken(), c.broken);
    EXPECT_EQ(p.plate->parent() == nullptr, c.broken);
    Clear();
  }
}

// The break-off push is the plate's mass x 300 / time scale for one step: whatever the slow motion,
// the plate leaves at about 6 m/s along its up direction (the force grows as the step shrinks).
TEST_F(ArmorTest, TheBreakOffPushIsDividedByTheTimeScale) {
  for (float scale : {1.0f, 0.5f, 0.125f}) {
    SCOPED_TRACE(testing::Message() << "time scale " << scale);
    SetTimeScale(scale);
    Plate p = MakePlate();
    p.armor->endurance = 1;
    platform::Collider* ground = Block("GROUND");
    ground->SetEnabled(true);
    const float kick = UpwardKick(p.body);
    EXPECT_TRUE(p.armor->broken());
    const float expected = 300 * platform::Time::fixedStep / scale - 9.81f * platform::Time::fixedStep;
    EXPECT_NEAR(kick, expected, 0.3f);
    Clear();
  }
}

// A loose plate is pushed again by every later hit, but its physics ends 5 s after the first break.
TEST_F(ArmorTest, ALoosePlateIsPushedAgainAndGoesInertFiveSecondsAfterBreaking) {
  Plate p = MakePlate();
  p.armor->endurance = 1;
  platform::Collider* ground = Block("GROUND");
  ground->SetEnabled(true);
  RunSteps(1);
  ASSERT_TRUE(p.armor->broken());
  const double brokeAt = platform::Time::fixedNow;
  // It flies up, falls back on the block, and is pushed up again.
  int pushes = 0;
  float lastVy = 0;
  while (platform::Time::now < brokeAt + 4.9) {
    Frame();
    const float vy = p.body->velocity().y;
    if (vy > 3 && lastVy <= 0) ++pushes;
    lastVy = vy;
    EXPECT_FALSE(p.armor->inert());
  }
  EXPECT_GE(pushes, 1) << "no second push";
  EXPECT_LT(p.armor->endurance, 0);
  EXPECT_TRUE(p.body->simulated());
  while (platform::Time::now < brokeAt + 5 + 2 * kFrame) Frame();
  EXPECT_TRUE(p.armor->inert());
  EXPECT_FALSE(p.body->simulated());
  EXPECT_FALSE(p.plate->Get<platform::BoxCollider>()->enabled());
  const int endurance = p.armor->endurance;
  const platform::Vec3 at = p.plate->transform().position();
  Frames(60);
  EXPECT_EQ(p.armor->endurance, endurance) << "no contact reaches an inert plate";
  EXPECT_EQ(p.plate->transform().position().y, at.y) << "it stays where it is";
  EXPECT_TRUE(p.plate->activeInHierarchy()) << "it is never destroyed";
}

// ---- Shipped content.

// Every car at every weapon and armor stage (one past the last included) shows the first n guns and
// plates, each a working one: a gun with its bullet, muzzle, flash and range on a body of the car, a
// plate with its body, collider and weld to the car.
TEST_F(CarWeaponsTest, EveryCarShowsTheGunsAndPlatesOfItsStages) {
  for (const char* name : {"Car_1", "Car_2", "Car_3", "Texto"}) {
    const SceneObject& tmpl = content_->Template(name);
    const game::Car* def = tmpl.Get<game::Car>();
    ASSERT_NE(def, nullptr) << name;
    const int weapons = static_cast<int>(def->weapons.size()), armors = static_cast<int>(def->armors.size());
    if (std::string(name) != "Texto") {
      EXPECT_GE(weapons, 1) << name;
      EXPECT_GE(armors, 1) << name;
    }
    for (int weapon = 0; weapon <= weapons + 1; ++weapon) {
      for (int armor = 0; armor <= armors + 1; ++armor) {
        SCOPED_TRACE(testing::Message() << name << " weapon " << weapon << " armor " << armor);
        SceneObject* car = PlaceCar(name, weapon, armor, {0, 50});
        Frame();
        const auto guns = car->FindAllInChildren<game::WeaponGun>();
        const auto plates = car->FindAllInChildren<game::Armor>();
        EXPECT_EQ(static_cast<int>(guns.size()), std::min(weapon, weapons));
        EXPECT_EQ(static_cast<int>(plates.size()), std::min(armor, armors));
        for (game::WeaponGun* gun : guns) {
          ASSERT_TRUE(gun->bullet);
          const SceneObject& b = *gun->bullet;
          EXPECT_EQ(b.tag, "BULLET_PLAYER");
          EXPECT_NE(b.Get<game::BulletPlayer>(), nullptr);
          EXPECT_NE(b.Get<RigidBody>(), nullptr);
          EXPECT_NE(b.Get<platform::BoxCollider>(), nullptr);
          EXPECT_NE(b.Get<platform::CircleCollider>(), nullptr);
          EXPECT_NE(b.Get<platform::Trail>(), nullptr);
          EXPECT_NE(b.FindInChildren<platform::ParticleEmitter>(true), nullptr);
          ASSERT_NE(b.Get<platform::SpriteRenderer>(), nullptr);
          EXPECT_TRUE(b.Get<platform::SpriteRenderer>()->sprite);
          EXPECT_TRUE(gun->spawnPoint);
          EXPECT_TRUE(gun->shot) << "no shot sound";
          ASSERT_TRUE(gun->animatorFlash);
          const auto& states = gun->animatorFlash->states;
          EXPECT_TRUE(std::any_of(states.begin(), states.end(), [](auto& s) { return s.name == "Splash"; }));
          ASSERT_TRUE(gun->bodyCar) << "the gun sits on a body of the car";
          EXPECT_EQ(gun->bodyCar->object().parent(), car);
          bool range = false;
          for (auto* c : gun->object().GetAll<platform::Collider>()) range |= c->isTrigger();
          EXPECT_TRUE(range) << "the gun has no range area";
        }
        for (game::Armor* plate : plates) {
          EXPECT_EQ(plate->object().parent(), car);
          ASSERT_TRUE(plate->rb2d);
          ASSERT_TRUE(plate->fj2d);
          ASSERT_TRUE(plate->fj2d->connectedBody);
          EXPECT_EQ(plate->fj2d->connectedBody->object().parent(), car) << "welded to a part of the car";
          EXPECT_NE(plate->object().Get<platform::Collider>(), nullptr);
        }
        platform::Destroy(car);
        Frame();
      }
    }
  }
}

// A shipped plate broken off a car standing on the ground: it leaves the car's hierarchy and flies
// off, and the run report counts it as broken.
TEST_F(CarWeaponsTest, APlateBrokenOffACarIsCountedInTheReport) {
  auto g = std::make_unique<SceneObject>("Ground");
  g->tag = "GROUND";
  g->Add<platform::ChainCollider>()->SetPoints({{50, 0}, {-50, 0}});
  roots_.push_back(runtime_->AddToScene(std::move(g)));
  SceneObject* car = PlaceCar("Car_1", 0, 3, {0, 1.2f});
  Frames(90);
  EXPECT_EQ(game::DumpArmorPlates(), (platform::Json{{"attached", 3}, {"broken", 0}}));
  auto plates = car->FindAllInChildren<game::Armor>();
  ASSERT_EQ(plates.size(), 3u);
  game::Armor* plate = plates[1];
  EXPECT_EQ(plate->endurance, 30);
  const float carY = car->transform().position().y;
  plate->Damage(40);
  EXPECT_EQ(plate->object().parent(), nullptr);
  Frames(15);
  EXPECT_GT(plate->transform().position().y, carY + 0.5f) << "the plate was not pushed off";
  EXPECT_EQ(game::DumpArmorPlates(), (platform::Json{{"attached", 2}, {"broken", 1}}));
  EXPECT_EQ(car->FindAllInChildren<game::Armor>().size(), 2u);
  Clear();
}

// The car with the level saw keeps a wheel as its wheel joint 0 (the driving law's first motor, the
// engine sound's joint, the report's motor speed): the saw's joints come after the wheels and are not
// tagged as the car's.
TEST_F(CarWeaponsTest, TheSawCarKeepsAWheelAsItsFirstJoint) {
  int sawCars = 0;
  for (const char* name : {"Car_1", "Car_2", "Car_3", "Texto"}) {
    SCOPED_TRACE(name);
    SceneObject* car = PlaceCar(name, 0, 0, {0, 50});
    Frame();
    auto* c = car->Get<game::Car>();
    ASSERT_FALSE(c->wheelJoints.empty());
    EXPECT_EQ(c->wheelJoints[0]->connectedBody->object().layer, 13) << "joint 0 turns no wheel";
    platform::WheelJoint* tagged = nullptr;
    for (auto* j : car->FindAllInChildren<platform::WheelJoint>())
      if (!tagged && j->object().tag == "CAR") tagged = j;
    ASSERT_NE(tagged, nullptr);
    EXPECT_EQ(tagged->connectedBody->object().layer, 13) << "the engine sound would follow the saw";
    if (c->sawHolder) {
      ++sawCars;
      EXPECT_NE(c->sawHolder->tag, "CAR");
      const auto sawJoints = c->sawHolder->GetAll<platform::WheelJoint>();
      ASSERT_FALSE(sawJoints.empty());
      for (auto* j : sawJoints) {
        EXPECT_TRUE(j->enableCollision());
        // After every wheel in the car's list.
        auto at =
            std::find_if(c->wheelJoints.begin(), c->wheelJoints.end(), [&](auto& r) { return r.get() == j; });
        ASSERT_NE(at, c->wheelJoints.end());
        for (auto it = at; it != c->wheelJoints.end(); ++it)
          EXPECT_NE((*it)->connectedBody->object().layer, 13) << "a wheel after the saw";
      }
    }
    platform::Destroy(car);
    Frame();
  }
  EXPECT_EQ(sawCars, 1);
}

}  // namespace
}  // namespace test
