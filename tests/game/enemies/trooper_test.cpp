// Troopers from the shipped templates on real bodies: the aim's reference (the gun's position vector),
// the turn-around rules of both kinds, the first shot and the period, and a downed trooper that goes on
// shooting.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/enemies/shooting_fixture.h"

namespace test {
namespace {

using game::TrooperBase;

/// Difference of two angles in degrees, in [0, 180].
float AngleGap(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.0f);
  return std::fmin(d, 360.0f - d);
}

class TrooperTest : public ShootingTest {
 protected:
  void SetUp() override {
    ShootingTest::SetUp();
    PlacePool();
  }
  /// A copy of a shipped trooper template standing at `at`.
  TrooperBase* PlaceTrooper(const std::string& name, platform::Vec2 at) {
    platform::SceneObject* o = platform::Instantiate(Template(name), platform::Vec3{at.x, at.y, 0}, 0);
    return o->Get<TrooperBase>();
  }
  /// Moves the trooper so that its gun stands at `gunAt`.
  static void PutGunAt(TrooperBase& t, platform::Vec2 gunAt) {
    const platform::Vec3 g = t.gun->transform().position();
    const platform::Vec3 r = t.transform().position();
    t.transform().SetPosition(platform::Vec3{r.x + gunAt.x - g.x, r.y + gunAt.y - g.y, 0});
  }
  int Shots() { return static_cast<int>(LiveBullets().size()); }
};

TEST_F(TrooperTest, TheAimIsMeasuredFromTheGunsPositionVector) {
  struct Case {
    platform::Vec2 gun, aim;
    float angle;
  };
  const Case cases[] = {{{100, 0}, {90, 0}, 0}, {{100, 0}, {100, -10}, 90}, {{0, 100}, {-10, 100}, -90}};
  for (const Case& c : cases) EXPECT_NEAR(TrooperBase::AimAngle(c.gun, c.aim), c.angle, 1e-3f);

  // The same on a shipped trooper, the driver 1.3 below the aim point: the gun turns to the angle, and
  // by 180 more once the trooper is downed.
  for (bool downed : {false, true}) {
    for (const Case& c : cases) {
      auto* driver = PlaceDriver({c.aim.x, c.aim.y - TrooperBase::kAimAbove});
      TrooperBase* t = PlaceTrooper("Trooper", {0, 0});
      Frames(1);
      if (downed) t->Destruction();
      for (int i = 0; i < 3; ++i) {
        PutGunAt(*t, c.gun);
        Frames(1);
      }
      EXPECT_LT(AngleGap(t->gun->transform().rotation(), c.angle + (downed ? 180 : 0)), 0.5f)
          << "gun at " << c.gun.x << "," << c.gun.y << (downed ? " downed" : "");
      platform::Destroy(&t->object());
      platform::Destroy(&driver->object());
      Frames(1);
    }
  }
}

TEST_F(TrooperTest, ATrooperOnACarTurnsAroundRightOfTheOriginOnly) {
  for (float x : {10.0f, -10.0f}) {
    PlaceDriver({x - 30, 0});
    TrooperBase* t = PlaceTrooper("Trooper_OnCar", {x, 0});
    Frames(2);
    const platform::Vec3 g = t->gun->transform().position();
    const platform::Vec3 d = t->player->transform().position();
    const float base = TrooperBase::AimAngle({g.x, g.y}, {d.x, d.y + TrooperBase::kAimAbove});
    EXPECT_LT(AngleGap(t->gun->transform().rotation(), base + (x > 0 ? 180 : 0)), 0.5f) << "x = " << x;
    EXPECT_TRUE(t->shotDown == false);
    rt->LoadSceneNow("Empty");
    PlacePool();
  }
}

TEST_F(TrooperTest, TheFirstShotComesWhenThePeriodIsUpAndThenEveryPeriod) {
  PlaceDriver({60, 0});
  TrooperBase* t = PlaceTrooper("Trooper", {100, 0});
  ASSERT_EQ(t->rateOfFire, 1.5f);
  Frames(1);
  EXPECT_GE(t->timerFire, 0.0f);
  EXPECT_LE(t->timerFire, t->rateOfFire + kFrame);
  t->timerFire = 0.4f;
  std::vector<float> at;
  int shots = 0;
  for (int frame = 1; frame <= 60 * 5; ++frame) {
    Frames(1);
    for (int n = Shots(); shots < n; ++shots) at.push_back(frame * kFrame);
  }
  ASSERT_GE(at.size(), 3u);
  EXPECT_NEAR(at[0], 1.1f, 2 * kFrame) << "0.4 s into the period, the first shot after 1.1 s";
  for (std::size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 1.5f - 1e-3f);
    EXPECT_LE(at[i] - at[i - 1], 1.5f + kFrame + 1e-3f) << "the period plus up to one frame";
  }
}

TEST_F(TrooperTest, AStandingTrooperShootsAtTheDriverAndSoDoesItsRagdoll) {
  // A trooper placed where the aim is true: its gun far along +x with a small |y|.
  auto* driver = PlaceDriver({150, 0});
  TrooperBase* t = PlaceTrooper("Trooper", {180, 0});
  Ground(100, 250, 0);
  Frames(2);
  for (bool downed : {false, true}) {
    if (downed) t->Destruction();
    t->timerFire = t->rateOfFire;
    Frames(2);
    ASSERT_FALSE(LiveBullets().empty());
    game::Bullet* b = LiveBullets().back();
    Frames(3);
    const platform::Vec2 v = b->Get<platform::RigidBody>()->velocity();
    const platform::Vec3 from = b->transform().position(), to = driver->transform().position();
    const platform::Vec2 toDriver{to.x - from.x, to.y + TrooperBase::kAimAbove - from.y};
    const float cosine =
        (v.x * toDriver.x + v.y * toDriver.y) / (std::hypot(v.x, v.y) * std::hypot(toDriver.x, toDriver.y));
    EXPECT_GT(cosine, std::cos(10 * platform::kDegToRad)) << (downed ? "downed" : "standing");
  }
}

}  // namespace
}  // namespace test
