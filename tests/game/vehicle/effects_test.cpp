// Wheel dirt, scraping sparks, the clang of struck objects and the exhaust, on a real world: the
// handlers get real bodies with set velocities and the contact data the physics module reports.

#include "game/vehicle/effects.h"

#include "game/progress/progress.h"
#include "game/vehicle/parts.h"
#include "platform/render/particles.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace test {
namespace {

using platform::Collision;
using platform::ContactPoint;
using platform::SceneObject;
using platform::Vec2;

class EffectsTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    ground_ = Ground();
    sparkTemplate_ = std::make_unique<SceneObject>("Spark");
    sparkTemplate_->Add<game::SparkParticle>();
    for (int i = 0; i < 2; ++i) {
      dirtTemplates_[i] = std::make_unique<SceneObject>(i ? "Dust" : "Clods");
      auto* e = dirtTemplates_[i]->Add<platform::ParticleEmitter>();
      e->looping = true;
    }
  }
  /// A dynamic body floating where it is put (no gravity), under a parent standing for the car root.
  SceneObject* Floating(const std::string& name, int layer) {
    if (!carRoot_) {
      auto root = std::make_unique<SceneObject>("CarRoot");
      carRoot_ = rt->AddToScene(std::move(root));
    }
    SceneObject* o = carRoot_->CreateChild(name);
    o->layer = layer;
    o->tag = "CAR";
    o->transform().SetLocalPosition({0, 10, 0});
    auto* rb = o->Add<platform::RigidBody>();
    rb->SetGravityScale(0);
    o->Add<platform::CircleCollider>()->SetRadius(0.4f);
    return o;
  }
  Collision WithGround(std::span<const ContactPoint> points) {
    Collision c;
    c.otherObject = ground_;
    c.otherCollider = ground_->Get<platform::Collider>();
    c.contacts = points;
    return c;
  }
  int Sparks(SceneObject& under) {
    int n = 0;
    under.VisitTree(true, [&](SceneObject& o) {
      n += o.Get<game::SparkParticle>() != nullptr;
      return true;
    });
    return n;
  }

  SceneObject* ground_ = nullptr;
  SceneObject* carRoot_ = nullptr;
  std::unique_ptr<SceneObject> sparkTemplate_;
  std::unique_ptr<SceneObject> dirtTemplates_[2];
};

TEST(WheelDirtRule, BoundaryCases) {
  struct Case {
    float speed, turns;
    bool dirt;
  };
  const Case cases[] = {
      {3, 2, true},                         // spinning: 3 < 3.8
      {20, 4.9f, true},                     // sliding with a slow wheel
      {20, 5, false},                       // 5 turns/s is not slow
      {2, 10, false},                       // 2 exactly: no spin rule
      {2.01f, 10, true},                    // just above
      {8, 0, false},                        // 8 exactly: no slide rule
      {8.01f, 0, true},  {3, 1.5f, false},  // 3 > 2.85: rolling normally
      {0, 0, false},
  };
  for (const Case& k : cases)
    EXPECT_EQ(game::Wheel::ThrowsDirt(k.speed, k.turns), k.dirt)
        << k.speed << " units/s, " << k.turns << " turns/s";
}

TEST_F(EffectsTest, DirtFollowsTheWheelOnTheGround) {
  SceneObject* w = Floating("Wheel", 13);
  auto* wheel = w->Add<game::Wheel>();
  wheel->particleDirt = {platform::Ref<SceneObject>(dirtTemplates_[0].get()),
                         platform::Ref<SceneObject>(dirtTemplates_[1].get())};
  auto* body = w->Get<platform::RigidBody>();
  Frame();
  struct Case {
    float speed, turns;
    bool dirt;
  };
  // Away from the boundaries: the body's angular velocity goes through radians and back.
  const Case cases[] = {{3, 2, true},      {20, 4.5f, true}, {20, 5.5f, false},
                        {1.5f, 10, false}, {3, 2, true},     {3, 1.2f, false}};
  const ContactPoint point[] = {{{4.5f, -0.25f}, {0, 1}, 0, {}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.speed << " units/s, " << k.turns << " turns/s");
    body->SetVelocity({k.speed, 0});
    body->SetAngularVelocity(-k.turns * 360);
    wheel->OnContactStay(WithGround(point));
    if (k.dirt) {
      ASSERT_TRUE(wheel->dirt[0] && wheel->dirt[1]);
      EXPECT_EQ(wheel->dirt[0]->parent(), carRoot_);
      EXPECT_EQ(wheel->dirt[1]->transform().position().x, 4.5f);
      EXPECT_EQ(wheel->dirt[1]->transform().position().y, -0.25f);
      EXPECT_TRUE(wheel->dirt[0]->Get<platform::ParticleEmitter>()->isEmitting());
    } else if (wheel->dirt[0]) {
      EXPECT_FALSE(wheel->dirt[0]->Get<platform::ParticleEmitter>()->isEmitting());
      EXPECT_FALSE(wheel->dirt[1]->Get<platform::ParticleEmitter>()->isEmitting());
    }
    // A stopped emitter is not restarted: fresh dirt only once a slot is empty.
    if (wheel->dirt[0] && !wheel->dirt[0]->Get<platform::ParticleEmitter>()->isEmitting()) {
      platform::Destroy(wheel->dirt[0].get());
      Frame();
    }
  }
  // Contacts with anything that is not ground are ignored.
  body->SetVelocity({3, 0});
  body->SetAngularVelocity(-2 * 360);
  Collision other = WithGround(point);
  other.otherObject = carRoot_;
  if (wheel->dirt[0]) platform::Destroy(wheel->dirt[0].get());
  Frame();
  wheel->OnContactStay(other);
  EXPECT_FALSE(wheel->dirt[0]);
  // The end of a contact stops both.
  wheel->OnContactStay(WithGround(point));
  ASSERT_TRUE(wheel->dirt[0]);
  wheel->OnContactEnd(Collision{});
  EXPECT_FALSE(wheel->dirt[0]->Get<platform::ParticleEmitter>()->isEmitting());
}

TEST_F(EffectsTest, ScrapingSparkWaitsForItsDelay) {
  SceneObject* part = Floating("Body", 12);
  auto* spark = part->Add<game::Spark>();
  spark->spark = platform::Ref<SceneObject>(sparkTemplate_.get());
  auto* body = part->Get<platform::RigidBody>();
  const ContactPoint points[] = {{{1, 2}, {0, 1}, 0, {}}, {{3, 2}, {0, 1}, 0, {}}};

  // A hit on the ground sparks at once, at one of the points, whatever the delay and speed.
  Frame();
  spark->OnContactBegin(WithGround(points));
  ASSERT_EQ(Sparks(*part), 1);
  EXPECT_EQ(part->children()[0]->transform().position().y, 2.0f);
  float x = part->children()[0]->transform().position().x;
  EXPECT_TRUE(x == 1.0f || x == 3.0f);

  // Scraping: nothing during the first second after the part got the component.
  body->SetVelocity({10, 0});
  Frames(50);
  spark->OnContactStay(WithGround(points));
  EXPECT_EQ(Sparks(*part), 1);
  Frames(11);
  ASSERT_LT(spark->delay, 0.0f);
  body->SetVelocity({3, 0});
  spark->OnContactStay(WithGround(points));
  EXPECT_EQ(Sparks(*part), 1) << "speed 3 exactly is not above 3";
  body->SetVelocity({3.01f, 0});
  spark->OnContactStay(WithGround(points));
  EXPECT_EQ(Sparks(*part), 2);
  EXPECT_EQ(spark->delay, 0.5f);
  Frames(29);  // 0.483 s
  spark->OnContactStay(WithGround(points));
  EXPECT_EQ(Sparks(*part), 2);
  Frames(2);
  spark->OnContactStay(WithGround(points));
  EXPECT_EQ(Sparks(*part), 3);
}

TEST_F(EffectsTest, ClangAboveTenOncePerSound) {
  auto target = std::make_unique<SceneObject>("Crate");
  auto* vp = target->Add<game::VehiclePart>();
  vp->spark = platform::Ref<SceneObject>(sparkTemplate_.get());
  rt->AddToScene(std::move(target));
  SceneObject* part = Floating("Body", 12);
  const ContactPoint point[] = {{{5, 1}, {1, 0}, 0, {}}};
  Collision hit;
  hit.otherObject = part;
  hit.contacts = point;

  hit.relativeVelocity = {6, 8};  // 10 exactly
  vp->OnContactBegin(hit);
  EXPECT_EQ(Sparks(*part), 0);
  hit.relativeVelocity = {6, 8.01f};
  vp->OnContactBegin(hit);
  ASSERT_EQ(Sparks(*part), 1) << "the spark rides on the car part";
  EXPECT_EQ(part->children()[0]->transform().position().x, 6.0f);
  EXPECT_EQ(part->children()[0]->transform().position().y, 1.0f);

  // While an impact sound of this object plays, nothing more.
  auto* holder = rt->AddToScene(std::make_unique<SceneObject>("Sound"));
  vp->source = platform::Ref<platform::SoundSource>(holder->Add<platform::SoundSource>());
  vp->OnContactBegin(hit);
  EXPECT_EQ(Sparks(*part), 1);
  platform::Destroy(holder);
  Frame();
  vp->OnContactBegin(hit);
  EXPECT_EQ(Sparks(*part), 2) << "the sound is gone: the next strike clangs";

  // Only the player's car counts, and nothing happens with sound off.
  part->tag = "Untagged";
  vp->OnContactBegin(hit);
  EXPECT_EQ(Sparks(*part), 2);
  part->tag = "CAR";
  game::SetSoundEnabled(false);
  vp->OnContactBegin(hit);
  EXPECT_EQ(Sparks(*part), 2);
}

TEST_F(EffectsTest, FlameAndPuffFollowTheGas) {
  FixtureCar c = BuildCar({0, 1.0f}, [](SceneObject& root, game::Car&) {
    SceneObject* exhaust = root.CreateChild("Exhaust");
    auto* s = exhaust->Add<game::Silencer>();
    for (const char* name : {"Flame", "Smoke"}) {
      SceneObject* o = exhaust->CreateChild(name);
      auto* e = o->Add<platform::ParticleEmitter>();
      e->playOnAwake = false;
      e->looping = true;
      (std::string(name) == "Flame" ? s->flame : s->startEngine) =
          platform::Ref<platform::ParticleEmitter>(e);
    }
  });
  Frame();
  game::Silencer* s = c.car->silencer.get();
  ASSERT_NE(s, nullptr) << "the car finds its exhaust";
  EXPECT_FALSE(s->flame->isEmitting());
  game::InputController::gas = true;
  Frame();
  EXPECT_TRUE(s->flame->isEmitting());
  EXPECT_TRUE(s->startEngine->isEmitting()) << "the puff comes with the flame";
  s->startEngine->Stop();
  Frames(5);
  EXPECT_FALSE(s->startEngine->isEmitting()) << "no puff while the flame plays";
  game::InputController::gas = false;
  Frame();
  EXPECT_FALSE(s->flame->isEmitting()) << "released: the flame stops in that frame";
  game::InputController::gas = true;
  Frame();
  EXPECT_TRUE(s->startEngine->isEmitting());
  // Without fuel the gas puts the flame out.
  c.car->fuelAmount = 0;
  Frame();
  EXPECT_FALSE(s->flame->isEmitting());
}

}  // namespace
}  // namespace test
