// The troopers' gun and bullet on real bodies with the shipped Bullet, its sparks and the pool: the push,
// the collider one frame late, the end after 5 s, the safe distance from the gun, sparks by what was hit,
// the cap of ten ricochet sounds, and the ricochet list across scene loads.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/common/types.h"
#include "tests/game/enemies/shooting_fixture.h"

namespace test {
namespace {

using game::Bullet;

// Drives a gun through real frames and reads the result off the bullet it spawned. SetUp places
// the pool and runs a frame before a test builds its gun, runs another frame and fires through
// FireOne. Tests that loop over cases load the empty scene between rounds and then place the pool
// again, as the next shot needs it. Two things outlive a scene load and are put back by hand: the
// time scale and the static list Bullet::sounds, which holds the ricochet entries.
class BulletTest : public ShootingTest {
 protected:
  void SetUp() override {
    ShootingTest::SetUp();
    PlacePool();
    Frames(1);
  }
  /// Fires one bullet from `gun` and returns it.
  Bullet* FireOne(game::Gun& gun) {
    // The new bullet is found by comparing the live bullets before and after the shot, so bullets
    // still flying from earlier shots are not mistaken for it. If the shot adds none the result is
    // null, which callers assert on before using it.
    auto before = LiveBullets();
    gun.Fire();
    for (Bullet* b : LiveBullets())
      if (std::find(before.begin(), before.end(), b) == before.end()) return b;
    return nullptr;
  }
};

TEST_F(BulletTest, TheShippedBulletIsPooledOnLayer16WithItsColliderOff) {
  const platform::SceneObject& t = Template("Bullet");
  EXPECT_EQ(t.tag, "BULLET");
  EXPECT_EQ(t.layer, game::layers::kHurtsDriver);
  ASSERT_NE(t.Get<platform::Collider>(), nullptr);
  EXPECT_FALSE(t.Get<platform::Collider>()->enabled());
  auto* b = t.Get<Bullet>();
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->sparkMetall && b->sparkStickman && b->sparkGround);
  EXPECT_FALSE(b->metalKicks.empty());
  EXPECT_EQ(b->damage, 1);
  bool pooled = false;
  // Compared by address: the pool must list this very template, not one that merely looks alike.
  for (auto& p : Template("PoolObjects").Get<game::PoolObjects>()->prefabs) pooled |= p.get() == &t;
  EXPECT_TRUE(pooled) << "the pool serves the bullet";
}

TEST_F(BulletTest, APushAlongTheGunThroughItsMirroredScaleAndDividedByTheTimeScale) {
  struct Case {
    float scaleX, timeScale;
    bool downed;
    float expectVx;  // bulletSpeed 100 for one 0.02 step on 0.04 kg: 50 m/s
  };
  // The last case has a mirrored gun like the second, but its trooper is downed: the bullet then
  // flies to the right and keeps a scale of 1.
  const Case cases[] = {{1, 1, false, 50}, {-1, 1, false, -50}, {1, 0.5f, false, 100}, {-1, 1, true, 50}};
  for (const Case& c : cases) {
    auto* trooper = MakeObject("Trooper")->Add<game::EnemyTrooperOnCar>();
    trooper->shotDown = c.downed;
    game::Gun* gun = MakeGun({0, 10}, 0, c.scaleX);
    gun->enemy = platform::Ref<game::Enemy>(trooper);
    gun->curveOffsetRotation = platform::Curve();  // spread from 0 to 5 degrees
    Frames(1);
    platform::Time::scale = c.timeScale;
    Bullet* b = FireOne(*gun);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->gun.get(), &gun->object());
    float angle = b->transform().rotation();
    EXPECT_TRUE(angle >= -1e-3f && angle <= 5.001f) << angle;
    // Game time advances by the frame time multiplied by the scale, so dividing by it leaves one
    // and a half steps in every case: at 0.5 a frame of 0.06 s gives 0.03 s of game time, enough
    // for one 0.02 step but not two.
    rt->Frame(1.5f * platform::Time::fixedStep / c.timeScale);  // exactly one physics step
    platform::Vec2 v = b->Get<platform::RigidBody>()->velocity();
    // The speed is taken over both axes because the spread tilts the shot by up to 5 degrees.
    EXPECT_NEAR(std::hypot(v.x, v.y), std::fabs(c.expectVx), 0.5f) << c.scaleX << " " << c.timeScale;
    // The product is positive only when the velocity and the expected value have the same sign.
    EXPECT_GT(v.x * c.expectVx, 0) << "direction, scale " << c.scaleX << (c.downed ? " downed" : "");
    EXPECT_EQ(b->transform().lossyScale().x, c.downed ? 1.0f : c.scaleX);
    // Put back before the scene load, or the next case's first frames would run at this case's
    // scale.
    platform::Time::scale = 1;
    rt->LoadSceneNow("Empty");
    PlacePool();
    Frames(1);
  }
}

// A trooper misses by more the farther its driver is: the spread runs from the curve at the gun's
// distance to the driver up to 5 degrees.
TEST_F(BulletTest, TheSpreadWidensWithTheDistanceToTheDriver) {
  for (float distance : {10.0f, 30.0f}) {
    SCOPED_TRACE(distance);
    PlaceDriver({-distance, 10});
    game::Gun* gun = MakeGun({0, 10});
    // At 10 from the driver the curve gives -10 degrees, at 30 it gives -30.
    gun->curveOffsetRotation = platform::Curve::Linear(0, 0, 40, -40);  // -1 degree a metre
    Frames(1);
    float lowest = 5;
    for (int shot = 0; shot < 40; ++shot) {
      Bullet* b = FireOne(*gun);
      ASSERT_NE(b, nullptr);
      // Folds the angle into -180 to 180, so that a rotation reported as 350 reads as -10.
      const float angle = std::remainder(b->transform().rotation(), 360.0f);
      EXPECT_GE(angle, -distance - 1e-3f);
      EXPECT_LE(angle, 5 + 1e-3f);
      lowest = std::min(lowest, angle);
    }
    // With an even spread at distance 10, from -10 to 5 degrees, a third of the shots fall below
    // -5, so 40 shots all missing that range is next to impossible.
    EXPECT_LT(lowest, -distance / 2) << "the spread reaches down towards the curve's bound";
    rt->LoadSceneNow("Empty");
    PlacePool();
    Frames(1);
  }
}

TEST_F(BulletTest, TheColliderComesOnAFrameLateAndABulletThatHitsNothingEndsAfterFiveSeconds) {
  game::Gun* gun = MakeGun({0, 10}, 90);  // straight up, into nothing
  Frames(1);
  Bullet* b = FireOne(*gun);
  ASSERT_NE(b, nullptr);
  // The reference turns false once the bullet is destroyed; the raw pointer must not be used after
  // that.
  platform::Ref<Bullet> ref(b);
  Frames(1);
  EXPECT_FALSE(b->Get<platform::Collider>()->enabled()) << "armed one frame after its first activation";
  Frames(1);
  EXPECT_TRUE(b->Get<platform::Collider>()->enabled());
  Run(4.9f);
  EXPECT_TRUE(ref) << "still flying at 4.9 s";
  Run(0.2f);
  EXPECT_FALSE(ref) << "gone 5 s (plus a frame) after firing";
}

TEST_F(BulletTest, NothingWithinTheSafeDistanceOfTheGunStopsItAndTheFirstHitBeyondDoes) {
  game::Gun* gun = MakeGun({0, 10});
  // 2.5 from the gun a light loose thing on the ground's tag, which the bullet knocks aside: ignored.
  platform::SceneObject* near = Target({2.5f, 10}, "GROUND", 0, {0.1f, 1.5f});
  auto* loose = near->Add<platform::RigidBody>();
  // A twentieth of the bullet's 0.04 kg, so the knock hardly slows the bullet.
  loose->SetMass(0.002f);
  loose->SetGravityScale(0);
  platform::SceneObject* far = Target({12, 10}, "GROUND", 0);
  Frames(1);
  Bullet* b = FireOne(*gun);
  ASSERT_NE(b, nullptr);
  // At about 50 m/s this is some 5 m of flight: past the near thing at 2.5, short of the far one
  // at 12.
  Run(0.1f);
  EXPECT_GT(loose->velocity().x, 1.0f) << "the bullet went through the near thing";
  EXPECT_FALSE(b->stopped()) << "a contact within 3.8 of the gun is ignored";
  EXPECT_EQ(CountNamed("BulletSpark_Ground(Clone)"), 0);
  EXPECT_EQ(game::DumpShooting()["bulletsActive"], 1);
  // The cap of 30 frames lets a bullet that misses fail the assertion below instead of looping
  // forever.
  for (int i = 0; i < 30 && !b->stopped(); ++i) Frames(1);
  ASSERT_TRUE(b->stopped());
  EXPECT_FALSE(b->Get<platform::RigidBody>()->simulated());
  EXPECT_FALSE(b->Get<platform::SpriteRenderer>()->enabled());
  EXPECT_FALSE(b->Get<platform::Collider>()->enabled());
  EXPECT_EQ(CountNamed("BulletSpark_Ground(Clone)"), 1);
  EXPECT_LT(b->transform().position().x, far->transform().position().x);
  EXPECT_EQ(game::DumpShooting()["bulletsActive"], 0) << "a stopped bullet is no longer in flight";
  // The object outlives its stop with body, sprite and collider off; the two runs below bracket
  // its removal at 1 s.
  platform::Ref<Bullet> ref(b);
  Run(0.95f);
  EXPECT_TRUE(ref);
  Run(0.1f);
  EXPECT_FALSE(ref) << "a stopped bullet goes a second later";
}

TEST_F(BulletTest, SparksByWhatWasHit) {
  struct Case {
    const char* tag;
    int layer;
    const char* spark;  // nullptr: none
    bool childOfHit;
  };
  // The tag alone does not decide: MEAT gives a metal spark on layer 12 and a meat spark on layer
  // 9. The last case still stops the bullet but leaves no spark.
  const Case cases[] = {
      {"Untagged", 12, "BulletSpark_Metal(Clone)", true}, {"MEAT", 12, "BulletSpark_Metal(Clone)", true},
      {"CAR", 13, "BulletSpark_Metal(Clone)", true},      {"MEAT", 9, "BulletSpark_Meat(Clone)", true},
      {"GROUND", 0, "BulletSpark_Ground(Clone)", false},  {"Untagged", 0, nullptr, false}};
  const char* all[] = {"BulletSpark_Metal(Clone)", "BulletSpark_Meat(Clone)", "BulletSpark_Ground(Clone)"};
  for (const Case& c : cases) {
    game::Gun* gun = MakeGun({0, 10});
    platform::SceneObject* hit = Target({8, 10}, c.tag, c.layer);
    Frames(1);
    Bullet* b = FireOne(*gun);
    ASSERT_NE(b, nullptr);
    // Long enough to cover the 8 m, and short enough that the stopped bullet still exists for the
    // checks.
    Run(0.3f);
    EXPECT_TRUE(b->stopped()) << c.tag << " " << c.layer;
    // Checking all three names also catches a wrong spark or a second one beside the right one.
    for (const char* name : all)
      EXPECT_EQ(CountNamed(name), c.spark && std::string(name) == c.spark ? 1 : 0)
          << c.tag << " on layer " << c.layer << ": " << name;
    if (c.spark) {
      platform::SceneObject* spark = platform::FindByName(c.spark);
      ASSERT_NE(spark, nullptr);
      EXPECT_EQ(spark->parent() == hit, c.childOfHit) << c.spark;
      EXPECT_NEAR(spark->transform().position().x, 8 - 0.3f, 0.35f) << "at the contact point";
      EXPECT_EQ(spark->transform().position().z, 0);
    }
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    PlacePool();
    Frames(1);
  }
}

TEST_F(BulletTest, AtMostTenRicochetSoundsAndTheListGivesEntriesBack) {
  // Nine held: a metal hit makes the tenth; ten held: sparks, no sound.
  for (int held : {9, 10}) {
    // Empty references stand in for other bullets' sounds; they take up places because the cap
    // goes by the list's size.
    Bullet::sounds.assign(static_cast<std::size_t>(held), platform::Ref<platform::SoundSource>());
    game::Gun* gun = MakeGun({0, 10});
    Target({8, 10}, "CAR", game::layers::kCarBody);
    Frames(1);
    Bullet* b = FireOne(*gun);
    ASSERT_NE(b, nullptr);
    Run(0.3f);
    ASSERT_TRUE(b->stopped());
    EXPECT_EQ(CountNamed("BulletSpark_Metal(Clone)"), 1);
    EXPECT_EQ(Bullet::sounds.size(), 10u) << "held " << held;
    // The list holds ten in both rounds, so only the bullet's own sound tells them apart.
    EXPECT_EQ(static_cast<bool>(b->sound), held == 9) << "held " << held;
    // Past the bullet's removal: the list goes from 10 back to 9 in the first round and stays at
    // 10 in the second, where the bullet had added nothing.
    Run(1.1f);
    EXPECT_EQ(Bullet::sounds.size(), static_cast<std::size_t>(held)) << "its own entry went with the bullet";
    // The placeholders belong to no bullet, so nothing else here would take them out before the
    // next test.
    Bullet::sounds.clear();
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    PlacePool();
    Frames(1);
  }
}

TEST_F(BulletTest, RicochetsOfBulletsUnloadedWithTheirSceneAreGivenBack) {
  // Twelve levels, each left while its bullet's ricochet is held: the list never fills up.
  for (int level = 0; level < 12; ++level) {
    game::Gun* gun = MakeGun({0, 10});
    Target({8, 10}, "CAR", game::layers::kCarBody);
    Frames(1);
    Bullet* b = FireOne(*gun);
    ASSERT_NE(b, nullptr);
    Run(0.3f);
    ASSERT_TRUE(b->stopped());
    EXPECT_TRUE(b->sound) << "level " << level << ": a ricochet sounds";
    // Exactly one entry shows that nothing was carried over from the levels before.
    EXPECT_EQ(Bullet::sounds.size(), 1u);
    // Loaded while the stopped bullet still has most of its last second left, so the entry must be
    // given back by the unloading and not by the bullet's usual end.
    rt->LoadSceneNow("Empty");
    EXPECT_TRUE(Bullet::sounds.empty()) << "level " << level;
    PlaceSoundsManager();
    PlacePool();
    Frames(1);
  }
}

}  // namespace
}  // namespace test
