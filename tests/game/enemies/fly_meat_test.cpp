// Flying zombies from the shipped templates on real bodies: the spawn rule and its cap, the ring around
// the car, the launch, the unsticking pushes and layer 18, the switch-off beyond 50, the hand-over of the
// flight's motion when a car bullet downs one, and the class-wide counts across scene loads.

#include <gtest/gtest.h>

#include <cmath>

#include "game/common/types.h"
#include "game/level/ui.h"
#include "tests/game/enemies/shooting_fixture.h"

namespace test {
namespace {

using game::AreaSpawnFlyMeat;
using game::EnemyFlyMeat;

// Each test builds a small scene by hand, a fixture car with a spawn area or single zombies, steps
// it frame by frame and reads the results from the zombies' bodies and from two class-wide
// counters, countFlyMeat and countScrems. Those counters belong to the class and not to a scene,
// so several tests load an empty scene and check that both are back at zero. A zombie launches in
// its first frame, so whatever must shape the launch (clips, the car's speed, switching the zombie
// off) is set between placing it and that frame. Fall supplies the falling car that makes an area
// spawn.
class FlyMeatTest : public ShootingTest {
 protected:
  /// The shipped spawn area around `at`, its first burst due at once.
  AreaSpawnFlyMeat* PlaceArea(platform::Vec2 at, platform::Vec2 size = {60, 60}) {
    platform::SceneObject* o =
        platform::Instantiate(Template("AreaSpawnFlyMeat"), platform::Vec3{at.x, at.y, 0}, 0);
    o->Get<platform::BoxCollider>()->SetSize(size);
    auto* area = o->Get<AreaSpawnFlyMeat>();
    // The timer counts up and a burst needs it to be far enough along; starting at 1 spares the
    // tests the first wait.
    area->timer = 1;
    return area;
  }
  /// A copy of the shipped zombie at `at`.
  EnemyFlyMeat* PlaceZombie(platform::Vec2 at) {
    platform::SceneObject* o = platform::Instantiate(Template("FlyMeat"), platform::Vec3{at.x, at.y, 0}, 0);
    return o->Get<EnemyFlyMeat>();
  }
  std::vector<EnemyFlyMeat*> Zombies() { return platform::FindAll<EnemyFlyMeat>(); }
  /// Holds the car falling at `vy` (its body is out of gravity) for `seconds`, calling `each` per frame.
  template <class Fn>
  void Fall(FixtureCar& car, float vy, float seconds, Fn each) {
    // The 0.5 rounds to the nearest whole number of frames instead of cutting off. Both the car's
    // body and its root get the speed again before each frame, so contacts or joints cannot slow
    // the fall for longer than one frame.
    for (int i = 0, n = static_cast<int>(seconds / kFrame + 0.5f); i < n; ++i) {
      car.body->SetVelocity({0, vy});
      car.root->Get<platform::RigidBody>()->SetVelocity({0, vy});
      Frames(1);
      each(i);
    }
  }
};

TEST_F(FlyMeatTest, ACarFallingFastInsideTheAreaSpawnsBurstsAtMostEveryPeriod) {
  struct Case {
    float vy;
    bool spawns;
  };
  // The limit lies between the two middle cases: falling at 7.0 must not spawn, at 7.4 it must.
  for (const Case c : {Case{0, false}, Case{-7.0f, false}, Case{-7.4f, true}, Case{-15, true}}) {
    auto car = MakeCar({0, 500});
    AreaSpawnFlyMeat* area = PlaceArea({0, 500}, {200, 400});
    int bursts = 0, last = EnemyFlyMeat::countFlyMeat;
    float lastBurst = -1;
    Fall(car, c.vy, 3.0f, [&](int i) {
      const float now = i * kFrame;
      if (EnemyFlyMeat::countFlyMeat > last) {
        // The first burst has no predecessor, which the negative lastBurst marks; from the second
        // on, the gap is checked, with 1e-3 of slack for float rounding.
        if (lastBurst >= 0) {
          EXPECT_GT(now - lastBurst, AreaSpawnFlyMeat::kPeriod - 1e-3f);
        }
        EXPECT_LE(EnemyFlyMeat::countFlyMeat - last, AreaSpawnFlyMeat::kMaxBurst);
        lastBurst = now;
        ++bursts;
      }
      // Taken every frame, also when the count drops, so the next rise is measured from the frame
      // just before it and is not hidden by an older, higher count.
      last = EnemyFlyMeat::countFlyMeat;
    });
    EXPECT_TRUE(area->stayInto);
    if (c.spawns) {
      EXPECT_GE(bursts, 2) << "vy " << c.vy;
    } else {
      EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 0) << "vy " << c.vy;
    }
    // The load removes this case's car, area and zombies, so the next case counts from zero. The
    // new scene then gets its own sounds manager.
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 0) << "the zombies went with their scene";
  }
}

TEST_F(FlyMeatTest, NoBurstStartsAboveSevenAliveAndABurstAtSevenEndsAtTenAtMost) {
  auto car = MakeCar({0, 500});
  AreaSpawnFlyMeat* area = PlaceArea({0, 500}, {200, 400});
  // Only the counter is raised; no zombie exists. That is why an empty Zombies() below proves that
  // nothing was spawned.
  EnemyFlyMeat::countFlyMeat = 8;
  Fall(car, -10, 1.0f, [](int) {});
  EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 8) << "no burst while more than 7 are alive";
  // PlaceArea left the timer at 1, so a value above 1 shows it kept counting and no burst set it
  // back.
  EXPECT_GT(area->timer, 1.0f) << "the timer runs on";
  EXPECT_TRUE(Zombies().empty());
  // At 7 the next bursts run (a burst may be empty) until one spawns; none after that.
  int peak = 7;
  // Forty tries make it very unlikely that every burst comes out empty. Each try sets the timer
  // due again and falls for only 0.05 s; starting from 7, a peak of 10 allows three new zombies at
  // most.
  for (int tries = 0; tries < 40 && EnemyFlyMeat::countFlyMeat <= 7; ++tries) {
    EnemyFlyMeat::countFlyMeat = 7;
    area->timer = 1;
    Fall(car, -10, 0.05f, [&](int) { peak = std::max(peak, EnemyFlyMeat::countFlyMeat); });
  }
  EXPECT_GT(EnemyFlyMeat::countFlyMeat, 7);
  EXPECT_LE(peak, 10);
  area->timer = 1;
  const int after = EnemyFlyMeat::countFlyMeat;
  Fall(car, -10, 0.5f, [](int) {});
  EXPECT_EQ(EnemyFlyMeat::countFlyMeat, after) << "above 7 again: no more bursts";
}

TEST_F(FlyMeatTest, ZombiesAppearInARingFrom21To38AroundTheCar) {
  MakeCar({40, 300});
  AreaSpawnFlyMeat* area = PlaceArea({40, 300});
  Frames(2);
  float nearest = 1e9f, farthest = 0;
  // SpawnOne is called directly, so the limit on living zombies does not apply. Destroy takes
  // effect only with the next frame, hence the count of 200 after the loop and 0 one frame later.
  for (int i = 0; i < 200; ++i) {
    EnemyFlyMeat* z = area->SpawnOne();
    ASSERT_NE(z, nullptr);
    const platform::Vec3 p = z->transform().position();
    const float d = std::hypot(p.x - 40, p.y - 300);
    nearest = std::fmin(nearest, d);
    farthest = std::fmax(farthest, d);
    const float angle = z->transform().rotation();
    // The angle must be a whole number of degrees, no higher than 179.
    EXPECT_TRUE(std::fabs(angle - std::round(angle)) < 1e-3f && angle <= 179.001f) << angle;
    platform::Destroy(&z->object());
  }
  EXPECT_GE(nearest, 21.0f);
  EXPECT_LE(farthest, 38.0f);
  // The outer bounds alone would also pass if all zombies appeared at one distance; these two
  // demand that 200 samples come close to both edges of the ring.
  EXPECT_LT(nearest, 23.0f);
  EXPECT_GT(farthest, 36.0f);
  EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 200);
  Frames(1);
  EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 0) << "each destroyed zombie gave its count back";
}

TEST_F(FlyMeatTest, TheLaunchAimsWhereTheCarWillBeAFifthOfASecondLater) {
  auto car = MakeCar({0, 200});
  car.root->Get<platform::RigidBody>()->SetVelocity({20, -5});
  car.body->SetVelocity({20, -5});
  EnemyFlyMeat* z = PlaceZombie({-25, 210});
  auto* body = z->Get<platform::RigidBody>();
  ASSERT_NE(body, nullptr);
  // Read before the frame that launches the zombie and sets the limb densities; the expected
  // speeds are the impulse divided by this mass.
  const float mass = body->mass();
  Frames(1);
  // Aim point (0, 200) + (20, -5) / 5 = (4, 199); impulse (29, -11) x 50.
  const platform::Vec2 v = body->velocity();
  // The launch frame also applies one step of gravity, which changes only the vertical speed. The
  // y check therefore adds it and has the wider tolerance.
  const float g = platform::PhysicsWorld::Current()->settings().gravity.y * body->gravityScale() * kFrame;
  EXPECT_NEAR(v.x, 29 * 50 / mass, 0.05f);
  EXPECT_NEAR(v.y, -11 * 50 / mass + g, 0.3f);
  const float spin = body->angularVelocity();
  EXPECT_TRUE(std::fabs(spin) < 1e-3f || std::fabs(spin) > 1) << "spinning one way, the other, or not";
  for (auto& c : z->colliders) EXPECT_EQ(c->density(), EnemyFlyMeat::kLimbDensity);
  EXPECT_EQ(z->car.get(), car.root);
  EXPECT_EQ(CountLog("0 ddfhgbjsjgsj"), 1);
  EXPECT_TRUE(z->scream) << "a flight scream";
  EXPECT_EQ(EnemyFlyMeat::countScrems, 1);
}

TEST_F(FlyMeatTest, APartStuckInTheCarsBodyIsPushedAlongXAndFromTheFifthPushOnItsLimbsAreOnLayer18) {
  // The car's body as a wide trigger on layer 12 so that only the zombie's pushes move the part.
  auto car = MakeCar({0, 100});
  platform::BoxCollider* carBox = car.chassis->Get<platform::BoxCollider>();
  carBox->SetTrigger(true);
  carBox->SetSize({40, 6});
  EnemyFlyMeat* z = PlaceZombie({-10, 100});
  Frames(1);
  // Ends the routines begun in the first frame, so the only pushes come from the ObserveCollider
  // started by hand below.
  z->StopAllRoutines();
  auto* zbody = z->Get<platform::RigidBody>();
  zbody->SetVelocity({0, 0});
  zbody->SetGravityScale(0);
  z->Destruction();
  platform::BoxCollider* part = nullptr;
  for (auto& c : z->colliders)
    if (auto* box = c->object().Get<platform::BoxCollider>()) part = box;
  ASSERT_NE(part, nullptr);
  // 800 kg so that each push of 800 adds 1 m/s; the rest of the figure out of the way.
  auto* limb = part->object().Get<platform::RigidBody>();
  for (auto& b : z->rb2ds) b->SetGravityScale(0);
  limb->SetMass(800);
  // With the other limbs out of the simulation, no joint or contact with them can change this
  // limb's speed.
  for (auto& b : z->rb2ds)
    if (b.get() != limb) b->SetSimulated(false);
  limb->SetVelocity({0, 0});
  z->StartRoutine(z->ObserveCollider(platform::Ref<platform::BoxCollider>(part)));
  std::vector<float> pushes;
  float lastVx = 0;
  std::vector<int> layerAtPush;
  for (int frame = 1; frame <= 45; ++frame) {
    Frames(1);
    const float vx = limb->velocity().x;
    // A push adds 800 / 800 = 1 m/s within one frame, so a rise of more than 0.5 marks exactly one
    // push. The layer is read after that frame and so includes a change made along with the push.
    if (vx > lastVx + 0.5f) {
      pushes.push_back(frame * kFrame);
      layerAtPush.push_back(part->object().layer);
    }
    lastVx = vx;
  }
  ASSERT_GE(pushes.size(), 6u);
  EXPECT_NEAR(limb->velocity().x, static_cast<float>(pushes.size()), 0.05f) << "800 per push on 800 kg";
  for (std::size_t i = 1; i < pushes.size(); ++i)
    EXPECT_NEAR(pushes[i] - pushes[i - 1], 0.1f, kFrame + 1e-3f);
  // Indices start at 0, so i >= 4 is the fifth push: the first four must still find the part on
  // another layer.
  for (std::size_t i = 0; i < layerAtPush.size(); ++i)
    EXPECT_EQ(layerAtPush[i] == game::layers::kFlyingZombie, i >= 4) << "push " << i + 1;
  for (auto& c : z->colliders) EXPECT_EQ(c->object().layer, game::layers::kFlyingZombie);
  // Out of the car's body the pushes end.
  limb->SetVelocity({0, 0});
  // The car's trigger is 40 wide around x = 0 and ends near x = 20; at x = 100 the part is well
  // outside it.
  part->transform().SetPosition(platform::Vec3{100, 100, 0});
  Run(0.5f);
  EXPECT_NEAR(limb->velocity().x, 0, 1e-3f);
}

TEST_F(FlyMeatTest, AZombieSpinsOneWayTheOtherOrNotAtAllByAnAngularImpulseOf70) {
  MakeCar({0, 300});
  // The same body given the impulse by hand: what a spin of 70 looks like on it.
  EnemyFlyMeat* still = PlaceZombie({40, 320});
  // Switched off before its first frame, so it does not launch or spin by itself and carries only
  // the impulse given here.
  still->SetEnabled(false);
  auto* reference = still->Get<platform::RigidBody>();
  reference->ApplyAngularImpulse(70);
  std::vector<EnemyFlyMeat*> zombies;
  for (int i = 0; i < 12; ++i) zombies.push_back(PlaceZombie({-25, 280.0f + 4 * i}));
  Frames(1);
  const float spin = reference->angularVelocity();
  ASSERT_GT(spin, 1.0f);
  int left = 0, right = 0;
  for (EnemyFlyMeat* z : zombies) {
    const float w = z->Get<platform::RigidBody>()->angularVelocity();
    // Zombies that do not spin are allowed but not required; among the twelve, both directions
    // must occur.
    if (std::fabs(w) < 1e-3f) continue;
    EXPECT_NEAR(std::fabs(w), spin, spin * 0.02f);
    (w > 0 ? left : right) += 1;
  }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}

TEST_F(FlyMeatTest, AtMostFiveFlightScreamsAreCountedEachUntilTwoThirdsOfItsClip) {
  MakeCar({0, 300});
  std::vector<EnemyFlyMeat*> zombies;
  for (int i = 0; i < 7; ++i) {
    zombies.push_back(PlaceZombie({-25, 300.0f + 3 * i}));
    // One clip of 1.5 s, set before the first frame picks a scream, fixes the release at 1.0 s.
    // The checks at 0.9 s and 1.1 s lie on either side of it.
    zombies.back()->flyScreams = {Clip("scream", 1.5f)};
  }
  Frames(1);
  // Held where they are, so that none flies off beyond 50 and gives its scream back early.
  for (EnemyFlyMeat* z : zombies)
    for (auto& b : z->object().FindAllInChildren<platform::RigidBody>()) {
      b->SetGravityScale(0);
      b->SetVelocity({0, 0});
      b->SetAngularVelocity(0);
    }
  int screaming = 0;
  for (EnemyFlyMeat* z : zombies) screaming += static_cast<bool>(z->scream);
  EXPECT_EQ(screaming, 5);
  EXPECT_EQ(EnemyFlyMeat::countScrems, 5);
  Run(0.9f);
  EXPECT_EQ(EnemyFlyMeat::countScrems, 5) << "before two thirds of the 1.5 s clip";
  Run(0.2f);
  EXPECT_EQ(EnemyFlyMeat::countScrems, 0) << "after two thirds of it, while the screams still play";
  // Still being active shows that the counts ran out by time and not because the zombies were
  // switched off.
  for (EnemyFlyMeat* z : zombies) EXPECT_TRUE(z->object().activeSelf());
}

TEST_F(FlyMeatTest, AZombieBeyond50FromTheCarSwitchesOffOnceAndGivesItsCountsBack) {
  auto car = MakeCar({0, 300});
  AreaSpawnFlyMeat* area = PlaceArea({0, 300});
  Frames(2);
  EnemyFlyMeat* z = area->SpawnOne();
  ASSERT_NE(z, nullptr);
  Frames(1);
  ASSERT_EQ(EnemyFlyMeat::countFlyMeat, 1);
  ASSERT_EQ(EnemyFlyMeat::countScrems, 1);
  EXPECT_EQ(game::DumpShooting()["zombiesAlive"], 1);
  EXPECT_EQ(game::DumpShooting()["screams"], 1);
  // Stopped and weightless, the zombie stays put, so the distance depends only on where the car is
  // moved: 49, then 51, to the side of the hip at the same height.
  z->Get<platform::RigidBody>()->SetVelocity({0, 0});
  z->Get<platform::RigidBody>()->SetGravityScale(0);
  MoveCar(car, {z->hip->transform().position().x + 49, z->hip->transform().position().y});
  Frames(2);
  EXPECT_TRUE(z->object().activeSelf()) << "49 away it flies on";
  MoveCar(car, {z->hip->transform().position().x + 51, z->hip->transform().position().y});
  Frames(1);
  EXPECT_FALSE(z->object().activeSelf());
  EXPECT_TRUE(z->deactive);
  EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 0);
  EXPECT_EQ(EnemyFlyMeat::countScrems, 0) << "its scream is uncounted with it";
  // Long enough for the scream's own timed release to come due as well; a second release would
  // take the counter to -1.
  Run(3);
  EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 0) << "once";
  EXPECT_EQ(EnemyFlyMeat::countScrems, 0);
  rt->LoadSceneNow("Empty");
  EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 0) << "and not again when its scene goes";
}

TEST_F(FlyMeatTest, ACarBulletDownsAZombieAndEveryLimbKeepsTheFlightsMotion) {
  // The downed zombie is counted on the UI, which the last check reads.
  MakeObject("UI")->Add<game::UI>();
  MakeCar({-40, 100});
  EnemyFlyMeat* z = PlaceZombie({0, 100});
  // Lets the launch pass first, since its impulse would otherwise be added to the velocity set
  // below.
  Frames(2);
  auto* body = z->Get<platform::RigidBody>();
  body->SetVelocity({-12, 3});
  body->SetAngularVelocity(90);
  // A car bullet sitting in the flight path.
  auto bullet = std::make_unique<platform::SceneObject>("BulletPlayer");
  bullet->tag = "BULLET_PLAYER";
  bullet->transform().SetLocalPosition(z->transform().position());
  auto* bb = bullet->Add<platform::RigidBody>();
  bb->SetGravityScale(0);
  bullet->Add<platform::CircleCollider>()->SetRadius(0.2f);
  rt->AddToScene(std::move(bullet));
  int frames = 0;
  while (!z->shotDown && frames++ < 10) Frames(1);
  ASSERT_TRUE(z->shotDown);
  EXPECT_FALSE(z->animator) << "the flight's animation is removed";
  const platform::Vec2 v = body->velocity();
  for (auto& c : z->colliders) {
    auto* limb = c->object().Get<platform::RigidBody>();
    EXPECT_TRUE(limb->simulated());
    EXPECT_NEAR(limb->velocity().x, v.x, 0.5f) << c->object().name;
    EXPECT_NEAR(limb->velocity().y, v.y, 0.5f) << c->object().name;
  }
  EXPECT_EQ(game::UI::ui->countShotDown, 1);
}

TEST_F(FlyMeatTest, CountsOfZombiesAliveWhenTheLevelIsLeftAreSettled) {
  // Level after level left with zombies flying and screaming: spawning never stops.
  for (int level = 0; level < 6; ++level) {
    auto car = MakeCar({0, 500});
    AreaSpawnFlyMeat* area = PlaceArea({0, 500}, {200, 400});
    // Left while zombies fly and a scream is still counted (each is uncounted after two thirds of it).
    for (int i = 0; i < 180 && (EnemyFlyMeat::countFlyMeat < 3 || EnemyFlyMeat::countScrems == 0); ++i)
      Fall(car, -10, kFrame, [](int) {});
    EXPECT_GT(EnemyFlyMeat::countFlyMeat, 0) << "level " << level << " spawns";
    EXPECT_GT(EnemyFlyMeat::countScrems, 0) << "level " << level << " screams";
    // The counter must match the zombies really present, not merely be above zero.
    EXPECT_EQ(EnemyFlyMeat::countFlyMeat, static_cast<int>(Zombies().size()));
    (void)area;
    // A leak would add up over the levels: with 3 zombies left counted each time, the third level
    // would start at 6 and the fourth at 9, above 7, and no burst would start there.
    rt->LoadSceneNow("Empty");
    EXPECT_EQ(EnemyFlyMeat::countFlyMeat, 0) << "level " << level;
    EXPECT_EQ(EnemyFlyMeat::countScrems, 0) << "level " << level;
    PlaceSoundsManager();
  }
}

}  // namespace
}  // namespace test
