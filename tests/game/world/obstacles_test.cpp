// Destructible obstacles and towers on real bodies: set-up, the break, the debris layer, the clean-up,
// the contact budget and the one break sound.

#include <gtest/gtest.h>

#include <cmath>

#include "game/common/types.h"
#include "game/world/limbs.h"
#include "tests/game/world/world_fixture.h"

namespace test {
namespace {

using game::DestructabaleObstacle;
using game::ObstaclePart;
using game::Tower;

// Shared helpers for the break, clean-up, contact budget and sound tests. Most tests place
// structures, run one frame so that set-up happens, then send in a car or bullet and read the
// structure's fields. Tests that loop over cases often load "Empty" first, because the sound
// counters and the piece registries are static and the last case would otherwise leak into the
// next.
class ObstacleTest : public WorldTest {
 protected:
  /// A car bullet: a small body tagged "BULLET_PLAYER" flying at `velocity`.
  platform::SceneObject* Bullet(platform::Vec2 at, platform::Vec2 velocity) {
    // The raw `body` pointer stays valid after the move below, since only ownership passes to the
    // scene and the object itself stays where it is. The caller gets a pointer it does not own.
    auto o = std::make_unique<platform::SceneObject>("Bullet");
    o->tag = "BULLET_PLAYER";
    o->transform().SetLocalPosition({at.x, at.y, 0});
    auto* body = o->Add<platform::RigidBody>();
    body->SetGravityScale(0);
    body->SetMass(0.1f);
    o->Add<platform::CircleCollider>()->SetRadius(0.1f);
    platform::SceneObject* placed = rt->AddToScene(std::move(o));
    body->SetVelocity(velocity);
    return placed;
  }
  // A piece over the budget that begins several contacts in one step (here it lands on three posts at
  // once) is thrown once, not once per contact. Debris pieces and limbs share the shape.
  template <class Part>
  platform::Vec2 VelocityAfterThrow() {
    // This part only carries a reported count for the registry. It has no body or collider, so it
    // takes no part in the collision itself.
    auto* others = MakeObject("Others")->Add<Part>();
    // The posts' tops are at -0.55 + 0.1 = -0.45 and the piece's underside is at -0.5, so it
    // overlaps all three by 0.05 from the start and their contacts begin together.
    for (float x : {-0.4f, 0.0f, 0.4f}) {
      auto* post = MakeObject("Post", {x, -0.55f, 0});
      post->Add<platform::BoxCollider>()->SetSize({0.2f, 0.2f});
    }
    auto* piece = MakeObject("Piece");
    auto* body = piece->Add<platform::RigidBody>();
    // With a mass of 1 an impulse equals the velocity it gives, so the callers can compare the
    // result directly with the throw. Gravity is off for the same reason.
    body->SetMass(1);
    body->SetGravityScale(0);
    auto* collider = piece->Add<platform::BoxCollider>();
    collider->SetSize({1.0f, 1.0f});
    piece->Add<Part>();
    others->countContact = 30;
    for (int i = 0; i < 10 && collider->enabled(); ++i) Frames(1);
    EXPECT_FALSE(collider->enabled()) << "the piece began its contacts over the budget";
    return body->velocity();
  }
  // Compares every piece with `on`, so a structure without pieces passes for either value. Tests
  // that rely on it should know that the structure has pieces.
  static bool AllSimulated(game::BreakableStructure& s, bool on) {
    for (auto* b : Pieces(s))
      if (b->simulated() != on) return false;
    return true;
  }
};

TEST_F(ObstacleTest, SetUpFreezesThePiecesAndTintsThemAlike) {
  Ground();
  MakeCar({-20, 1});
  auto* obstacle = MakeObstacle({0, 0}, 4);
  Frames(1);
  ASSERT_EQ(obstacle->bodyes.size(), 4u);
  EXPECT_TRUE(AllSimulated(*obstacle, false));
  ASSERT_TRUE(obstacle->car);
  EXPECT_EQ(obstacle->car->name, "Car_1");
  // The first piece serves as the reference: its channels are checked against the allowed range,
  // then every piece must match it exactly. A tint drawn per piece would fail the second check.
  platform::Color tint = obstacle->bodyes[0]->Get<platform::SpriteRenderer>()->color;
  for (float channel : {tint.r, tint.g, tint.b}) {
    EXPECT_GE(channel, 0.85f);
    EXPECT_LE(channel, 1.0f);
  }
  EXPECT_EQ(tint.a, 1.0f);
  for (auto* b : Pieces(*obstacle)) EXPECT_EQ(b->Get<platform::SpriteRenderer>()->color, tint);
  Run(1.0f);
  // Pieces are stacked 0.52 apart from a first centre at 0.26, so the fourth belongs at 0.26 +
  // 1.56 = 1.82. After a second of simulation a live piece could have shifted.
  EXPECT_NEAR(obstacle->bodyes[3]->transform().position().y, 0.26f + 0.52f * 3, 1e-4) << "frozen in place";
}

TEST_F(ObstacleTest, AnUnrotatedObstacleTakesOneOfItsAnglesAndARotatedOneKeepsItsOwn) {
  struct Case {
    float placed;
    std::vector<int> rotates;
    std::vector<float> allowed;
  };
  // Each case is the placed angle, the angles on offer and the results accepted. The last one
  // offers no angles, so the draw has to cope with an empty list and leave the obstacle at 0.
  const Case cases[] = {{0, {90, 180}, {90, 180}}, {30, {90, 180}, {30}}, {0, {}, {0}}};
  for (const Case& c : cases) {
    auto* obstacle = MakeStructure<DestructabaleObstacle>({0, 0}, 1, {3, 6}, c.placed);
    // The angles must be in place before the first frame, because that is when set-up picks one.
    obstacle->Rotates = c.rotates;
    Frames(1);
    float got = obstacle->transform().localRotation();
    bool ok = false;
    for (float a : c.allowed) ok |= std::fabs(got - a) < 1e-3f;
    EXPECT_TRUE(ok) << "placed at " << c.placed << " got " << got;
    platform::Destroy(&obstacle->object());
    Frames(1);
  }
}

TEST_F(ObstacleTest, TheCarBreaksTheObstacleOnceWithAPushAlongItsVelocity) {
  Ground();
  auto car = MakeCar({-4, 1});
  auto* obstacle = MakeObstacle({0, 0}, 5);
  obstacle->amountDestruct = 0.05f;
  Frames(1);
  car.body->SetVelocity({20, 0});
  Frames(8);
  EXPECT_TRUE(obstacle->released());
  EXPECT_TRUE(AllSimulated(*obstacle, true));
  for (auto* b : obstacle->object().GetAll<platform::BoxCollider>()) {
    if (b->isTrigger()) {
      EXPECT_FALSE(b->enabled()) << "the area is off after the break";
    }
  }
  // Each 1 kg piece got 20 * 0.05 = 1 unit/s to the right (before the car reached it).
  float vx = 0;
  // The average over the five pieces is tested, not each piece, because neighbours and the car
  // disturb single velocities. The bound of 0.5 leaves room below the ideal 1.
  for (auto* b : Pieces(*obstacle)) vx += b->velocity().x;
  EXPECT_GT(vx / 5, 0.5f);
}

TEST_F(ObstacleTest, ACarBulletBreaksAnObstacleAndOtherTagsDoNothing) {
  Ground();
  MakeCar({-50, 1});
  auto* hit = MakeObstacle({0, 0}, 3);
  auto* untouched = MakeObstacle({20, 0}, 3);
  Frames(1);
  Bullet({-3, 1}, {30, 0});
  auto* stray = Bullet({17, 1}, {30, 0});
  // Retagged before any frame runs, so the stray never touches anything as a car bullet. Both
  // bullets start 3 units left of their obstacle at the same speed, which leaves the tag as the
  // only difference.
  stray->tag = "BULLET";
  Frames(10);
  EXPECT_TRUE(hit->released());
  EXPECT_TRUE(AllSimulated(*hit, true));
  EXPECT_FALSE(untouched->released());
  EXPECT_TRUE(AllSimulated(*untouched, false));
}

TEST_F(ObstacleTest, LoosePiecesMoveToTheDebrisLayerAfterTheirDelay) {
  for (bool useDelay : {false, true}) {
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    Ground();
    auto car = MakeCar({-4, 1});
    auto* obstacle = MakeObstacle({0, 0}, 6);
    obstacle->useDelay = useDelay;
    Frames(1);
    car.body->SetVelocity({20, 0});
    while (!obstacle->released()) Frames(1);
    double hitAt = platform::Time::now;
    auto onDebris = [&] {
      int n = 0;
      for (auto* b : Pieces(*obstacle)) n += b->object().layer == game::layers::kLoosePieces;
      return n;
    };
    // The two runs bracket the delay. Without `useDelay` no piece has moved at 0.25 s and all six
    // have by 0.35 s; with it none has moved at 1.45 s and all have by 3.55 s.
    Run(useDelay ? 1.45f : 0.25f);
    EXPECT_EQ(onDebris(), 0) << "useDelay " << useDelay;
    Run(useDelay ? 2.1f : 0.1f);
    EXPECT_EQ(onDebris(), 6) << "useDelay " << useDelay << " after " << platform::Time::now - hitAt;
  }
}

TEST_F(ObstacleTest, TheCleanUpExaminesOnePiecePerFrameAndSwitchesTheRootOffWithTheLastPiece) {
  Ground();
  auto car = MakeCar({-4, 1});
  auto* obstacle = MakeObstacle({0, 0}, 6);
  Frames(1);
  car.body->SetVelocity({20, 0});
  while (!obstacle->released()) Frames(1);
  car.body->SetVelocity({0, 0});
  Run(2.0f);
  EXPECT_EQ(obstacle->countDisableParts, 0) << "within 88 of the car nothing goes off";
  // From x = 200 every piece is behind the car and well beyond the 88 limit, so from here only the
  // pace of the clean-up decides when pieces go off.
  MoveCar(car, {200, 1});
  int last = 0;
  for (int frame = 0; frame < 200 && obstacle->object().activeSelf(); ++frame) {
    Frames(1);
    // The difference from the previous frame is what matters: a frame may switch off no piece, but
    // two in one frame fail even if the final total is right.
    EXPECT_LE(obstacle->countDisableParts - last, 1) << "one piece a frame";
    last = obstacle->countDisableParts;
  }
  EXPECT_EQ(obstacle->countDisableParts, 6);
  EXPECT_FALSE(obstacle->object().activeSelf());
}

TEST_F(ObstacleTest, APieceAheadOfTheCarIsNeverSwitchedOffAndTheRootStaysOn) {
  Ground();
  auto car = MakeCar({-4, 1});
  auto* obstacle = MakeObstacle({0, 0}, 3);
  Frames(1);
  car.body->SetVelocity({20, 0});
  while (!obstacle->released()) Frames(1);
  car.body->SetVelocity({0, 0});
  // The car stops far before the pieces: they lie ahead of it.
  MoveCar(car, {-200, 1});
  Run(4.0f);
  EXPECT_EQ(obstacle->countDisableParts, 0);
  // A piece that something else switched off is never counted: the root stays on.
  obstacle->bodyes[0]->object().SetActive(false);
  MoveCar(car, {300, 1});
  Run(4.0f);
  // Three pieces less the one switched off by hand give 2. The root waits for a count of 3, which
  // can no longer be reached.
  EXPECT_EQ(obstacle->countDisableParts, 2);
  EXPECT_TRUE(obstacle->object().activeSelf());
}

TEST_F(ObstacleTest, TheContactBudgetActsFromTheTwentySixthPoint) {
  for (int reported : {25, 26}) {
    rt->LoadSceneNow("Empty");
    Ground();
    // Other pieces of the scene, with their last reported counts.
    auto* others = MakeObject("Others");
    auto* a = others->Add<ObstaclePart>();
    auto* b = others->Add<ObstaclePart>();
    // A live piece falling onto the ground.
    auto* piece = MakeObject("Falling", {0, 0.6f, 0});
    auto* body = piece->Add<platform::RigidBody>();
    body->SetMass(2);
    auto* collider = piece->Add<platform::BoxCollider>();
    collider->SetSize({0.5f, 0.5f});
    piece->Add<ObstaclePart>();
    Frames(1);
    // The reported points are split over two parts, 15 + 10 or 16 + 10, so neither reaches the
    // limit alone. Only a check on the sum over the registry can tell 25 from 26.
    a->countContact = reported - 10;
    b->countContact = 10;
    ASSERT_EQ(ObstaclePart::GetCountContacts(), reported);
    float vyBefore = 0;
    bool kicked = false;
    for (int i = 0; i < 60 && !kicked; ++i) {
      // Read before the frame, so that the comparison below spans the kick. A piece arriving at
      // about -2.5 and leaving at 8 has gained more than 10, although the throw alone gives 8.
      vyBefore = body->velocity().y;
      Frames(1);
      kicked = !collider->enabled();
    }
    if (reported == 25) {
      EXPECT_FALSE(kicked) << "25 points: the new contact is handled normally";
      EXPECT_TRUE(collider->enabled());
      continue;
    }
    ASSERT_TRUE(kicked) << "26 points: the piece that starts a contact is kicked";
    EXPECT_GT(body->velocity().y, vyBefore + 10) << "thrown up by 8 × its mass";
    EXPECT_LT(body->velocity().x, 0) << "and back";
    // 0.45 s and then 0.1 s more put the return of the collider between 0.45 and 0.55 s after the
    // kick.
    Run(0.45f);
    EXPECT_FALSE(collider->enabled());
    Run(0.1f);
    EXPECT_TRUE(collider->enabled()) << "back on after half a second";
  }
}

TEST_F(ObstacleTest, APieceOverTheBudgetIsThrownOncePerStepHoweverManyContactsItBegins) {
  // Thrown at rest: a debris piece by (-3, 8) x its mass, a limb by (0, 18).
  platform::Vec2 piece = VelocityAfterThrow<ObstaclePart>();
  // One throw per contact would give about (-9, 24) here for the three posts, and (0, 54) for the
  // limb below. The tolerances are too narrow even for two throws.
  EXPECT_NEAR(piece.x, -3.0f, 0.5f);
  EXPECT_NEAR(piece.y, 8.0f, 0.8f);
  // Clears the first run's posts, which stand exactly where the second run puts its own, along
  // with its count of 30.
  rt->LoadSceneNow("Empty");
  platform::Vec2 limb = VelocityAfterThrow<game::StickPart>();
  EXPECT_NEAR(limb.x, 0.0f, 0.5f);
  EXPECT_NEAR(limb.y, 18.0f, 1.8f);
  rt->LoadSceneNow("Empty");
}

TEST_F(ObstacleTest, PiecesReportTheirContactsAndLeaveTheRegistryWhenDisabled) {
  Ground();
  auto* piece = MakeObject("Resting", {0, 0.25f, 0});
  piece->Add<platform::RigidBody>()->SetMass(1);
  piece->Add<platform::BoxCollider>()->SetSize({0.5f, 0.5f});
  auto* part = piece->Add<ObstaclePart>();
  Run(0.5f);
  EXPECT_EQ(ObstaclePart::allObstacles.size(), 1u);
  EXPECT_EQ(part->countContact, 2) << "a box resting flat touches at two points";
  EXPECT_EQ(ObstaclePart::GetCountContacts(), 2);
  piece->SetActive(false);
  EXPECT_EQ(part->countContact, 0);
  EXPECT_TRUE(ObstaclePart::allObstacles.empty());
}

TEST_F(ObstacleTest, TheBreakSoundIsMadeOnceWithinTheCapAndNotWithSoundOff) {
  Ground();
  auto car = MakeCar({-4, 1});
  auto* obstacle = MakeObstacle({0, 0}, 2);
  obstacle->sounds = {Clip("crash", 0.5f)};
  auto* silent = MakeObstacle({40, 0}, 2);
  silent->sounds = {Clip("crash", 0.5f)};
  auto* capped = MakeObstacle({80, 0}, 2);
  capped->sounds = {Clip("crash", 0.5f)};
  Frames(1);
  car.body->SetVelocity({30, 0});
  while (!obstacle->released()) Frames(1);
  EXPECT_TRUE(obstacle->soundCreated);
  EXPECT_EQ(DestructabaleObstacle::countSounds, 1);
  auto* source = obstacle->object().FindInChildren<platform::SoundSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->priority, DestructabaleObstacle::kPriority);
  // The clip lasts 0.5 s, so it has ended by now. At 30 units/s the car covers about 18 units
  // meanwhile, which keeps it short of the silent obstacle at 40 until sound is switched off.
  Run(0.6f);
  EXPECT_EQ(DestructabaleObstacle::countSounds, 0) << "lowered when the clip has ended";

  game::SoundsManager::SetEnabled(false);
  while (!silent->released()) Frames(1);
  EXPECT_FALSE(silent->soundCreated);
  EXPECT_EQ(silent->object().FindInChildren<platform::SoundSource>(), nullptr);
  game::SoundsManager::SetEnabled(true);

  // Stands in for fifteen sounds already playing. It has to be set after the silent obstacle is
  // done and before the car reaches the one at 80.
  DestructabaleObstacle::countSounds = 15;
  while (!capped->released()) Frames(1);
  EXPECT_FALSE(capped->soundCreated) << "no new sound above 14";
  // A refused sound must leave the counter alone: raising it would block later sounds, and
  // lowering it would let too many in.
  EXPECT_EQ(DestructabaleObstacle::countSounds, 15);
}

TEST_F(ObstacleTest, FourteenSoundsPlayingStillLetOneMoreInAndFifteenDoNot) {
  struct Case {
    bool tower;
    int playing;
    bool sounds;
  };
  const Case cases[] = {{false, 14, true}, {false, 15, false}, {true, 14, true}, {true, 15, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.tower ? "tower" : "obstacle") << " with " << c.playing);
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    Ground();
    auto car = MakeCar({-4, 1});
    // The base pointer lets one body of checks serve both kinds. The counters are static members
    // of each class, so those still have to be chosen by the flag.
    game::BreakableStructure* s =
        c.tower ? static_cast<game::BreakableStructure*>(MakeStructure<Tower>({0, 0}, 2, {3, 6}, 0, "Tower"))
                : MakeObstacle({0, 0}, 2);
    // A 2 s clip is still playing when the counter is read just after the break, so 14 becomes 15
    // and has not dropped back.
    s->sounds = {Clip("crash", 2.0f)};
    Frames(1);
    (c.tower ? Tower::countSounds : DestructabaleObstacle::countSounds) = c.playing;
    car.body->SetVelocity({30, 0});
    for (int i = 0; i < 60 && !s->released(); ++i) Frames(1);
    ASSERT_TRUE(s->released());
    EXPECT_EQ(s->soundCreated, c.sounds);
    EXPECT_EQ(s->object().FindInChildren<platform::SoundSource>() != nullptr, c.sounds);
    EXPECT_EQ(c.tower ? Tower::countSounds : DestructabaleObstacle::countSounds,
              c.playing + (c.sounds ? 1 : 0));
  }
}

TEST_F(ObstacleTest, ALostSoundDecreaseIsMadeUpWhenTheObstacleGoesOffOrTheSceneUnloads) {
  Ground();
  auto car = MakeCar({-4, 1});
  auto* first = MakeObstacle({0, 0}, 2);
  first->sounds = {Clip("crash", 3.0f)};
  auto* second = MakeObstacle({6, 0}, 2);
  second->sounds = {Clip("crash", 3.0f)};
  auto* tower = MakeStructure<Tower>({12, 0}, 2, {3, 6}, 0, "Tower");
  tower->sounds = {Clip("collapse", 3.0f)};
  Frames(1);
  car.body->SetVelocity({30, 0});
  while (!tower->released()) Frames(1);
  // Both obstacles share one counter while the tower has its own. The 3 s clips outlast the car's
  // short drive past all three, so none has been lowered yet.
  EXPECT_EQ(DestructabaleObstacle::countSounds, 2);
  EXPECT_EQ(Tower::countSounds, 1);
  first->object().SetActive(false);
  EXPECT_EQ(DestructabaleObstacle::countSounds, 1) << "switched off before its clip ended";
  first->object().SetActive(true);
  Run(0.5f);
  EXPECT_EQ(DestructabaleObstacle::countSounds, 1) << "never made up twice";
  rt->LoadSceneNow("Empty");
  EXPECT_EQ(DestructabaleObstacle::countSounds, 0);
  EXPECT_EQ(Tower::countSounds, 0);
  // Runs past the natural end of every 3 s clip. A decrease still pending from before the unload
  // would take the counter below zero here.
  Run(4.0f);
  EXPECT_EQ(DestructabaleObstacle::countSounds, 0);
}

TEST_F(ObstacleTest, FifteenUnloadsInARowLeaveTheBreakSoundWorking) {
  // Each pass unloads the scene while its 5 s clip is still playing. If those decreases were lost,
  // the counter would stand at 15 after fifteen passes and the sixteenth break would get no sound.
  for (int load = 0; load < 16; ++load) {
    PlaceSoundsManager();
    Ground();
    auto car = MakeCar({-4, 1});
    auto* obstacle = MakeObstacle({0, 0}, 1);
    obstacle->sounds = {Clip("crash", 5.0f)};
    Frames(1);
    car.body->SetVelocity({30, 0});
    for (int i = 0; i < 60 && !obstacle->released(); ++i) Frames(1);
    ASSERT_TRUE(obstacle->soundCreated) << "load " << load;
    rt->LoadSceneNow("Empty");
  }
}

TEST_F(ObstacleTest, ATowerFallsForTheCarOnlyAndReleasesAgainOnEveryEntryWithOneSound) {
  Ground();
  auto car = MakeCar({-4, 1});
  auto* tower = MakeStructure<Tower>({0, 0}, 8, {3, 6}, 0, "Tower");
  tower->sounds = {Clip("collapse", 0.5f)};
  Frames(1);
  EXPECT_TRUE(AllSimulated(*tower, false));
  auto bullet = std::make_unique<platform::SceneObject>("Bullet");
  bullet->tag = "BULLET_PLAYER";
  bullet->transform().SetLocalPosition({-1, 1, 0});
  auto* bb = bullet->Add<platform::RigidBody>();
  bb->SetGravityScale(0);
  bullet->Add<platform::CircleCollider>()->SetRadius(0.1f);
  rt->AddToScene(std::move(bullet));
  bb->SetVelocity({10, 0});
  Run(0.3f);
  EXPECT_FALSE(tower->released()) << "a car bullet does nothing to a tower";
  // Removed before the car moves, so the release that follows can only come from the car.
  platform::Destroy(&bb->object());

  car.body->SetVelocity({10, 0});
  while (!tower->released()) Frames(1);
  EXPECT_TRUE(AllSimulated(*tower, true));
  EXPECT_EQ(Tower::countSounds, 1);
  auto* source = tower->object().FindInChildren<platform::SoundSource>();
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->priority, Tower::kPriority);
  for (auto* b : tower->object().GetAll<platform::BoxCollider>()) {
    if (b->isTrigger()) {
      EXPECT_TRUE(b->enabled()) << "a tower's area stays on";
    }
  }
  for (auto* b : Pieces(*tower)) EXPECT_NE(b->object().layer, game::layers::kLoosePieces);

  // Out and in again: a second release, no second sound.
  car.body->SetVelocity({0, 0});
  // The car has to leave the area and the simulation has to run a little, so that the exit is
  // noticed and coming back counts as a new entry.
  MoveCar(car, {-10, 1});
  Run(0.2f);
  // Frozen by hand as a marker: the first release is over, so only a second one can make this
  // piece simulated again.
  Pieces(*tower)[0]->SetSimulated(false);
  car.body->SetVelocity({10, 0});
  Run(1.0f);
  EXPECT_TRUE(Pieces(*tower)[0]->simulated()) << "released again on the next entry";
  EXPECT_EQ(Tower::countSounds, 0);
  // The car starts 10 units away at 10 units/s and gets back late in that second, so a second 0.5
  // s clip would still be playing and its source would be found.
  EXPECT_EQ(tower->object().FindInChildren<platform::SoundSource>(), nullptr) << "no second sound";

  // Two clean-ups run; every piece is still counted once.
  car.body->SetVelocity({0, 0});
  MoveCar(car, {300, 1});
  for (int i = 0; i < 400 && tower->object().activeSelf(); ++i) {
    Frames(1);
    // Checked in every frame because each release started a clean-up of its own. If both counted
    // the same piece, the total would pass 8 on the way.
    ASSERT_LE(tower->countDisableParts, 8);
  }
  EXPECT_EQ(tower->countDisableParts, 8);
  EXPECT_FALSE(tower->object().activeSelf());
}

TEST_F(ObstacleTest, ABreakSendsThreePiecesInTenBehindTheSceneByThirtyEight) {
  MakeCar({-50, 1});
  auto* obstacle = MakeObstacle({0, 0}, 1000);
  Frames(1);
  std::vector<float> depth;
  for (auto* b : Pieces(*obstacle)) depth.push_back(b->transform().position().z);
  Bullet({-3, 1}, {30, 0});
  while (!obstacle->released()) Frames(1);
  int lowered = 0;
  for (std::size_t i = 0; i < depth.size(); ++i) {
    // Depths were collected through `Pieces` and are compared by index with `bodyes`, so both must
    // list the pieces in the same order.
    const float drop = depth[i] - obstacle->bodyes[i]->transform().position().z;
    EXPECT_TRUE(drop == 0 || std::fabs(drop - DestructabaleObstacle::kDepthDrop) < 1e-3f)
        << i << ": " << drop;
    lowered += drop != 0;
  }
  // 300 expected, give or take 15; a draw of 0-1 or 0-3 in ten would give 200 or 400.
  EXPECT_GE(lowered, 255);
  // The bounds are 45 from the expected 300, about three standard deviations, so a correct draw
  // seldom fails while a draw giving 200 or 400 is far outside.
  EXPECT_LE(lowered, 345);
}

TEST_F(ObstacleTest, ABulletPushesThePiecesAlongItsOwnVelocity) {
  MakeCar({-50, 1});  // at rest: the push comes from the bullet alone
  auto* obstacle = MakeObstacle({0, 5}, 3);
  obstacle->amountDestruct = 0.05f;
  Frames(1);
  Bullet({3, 1}, {-20, 20});
  for (int i = 0; i < 30 && !obstacle->released(); ++i) Frames(1);
  ASSERT_TRUE(obstacle->released());
  // 20 × 0.05 / 1 kg: 1 m/s left and up (less a few frames of gravity).
  for (auto* b : Pieces(*obstacle)) {
    // The bullet weighs 0.1, yet the expected push comes from its velocity alone; a push scaled by
    // its momentum would give only a tenth of this.
    EXPECT_NEAR(b->velocity().x, -1.0f, 0.1f);
    EXPECT_NEAR(b->velocity().y, 1.0f, 0.3f);
  }
}

TEST_F(ObstacleTest, TheCleanUpStartsAfterItsFirstRandomWait) {
  auto car = MakeCar({-50, 1});
  Ground();
  std::vector<DestructabaleObstacle*> obstacles;
  // One piece per obstacle makes the first nonzero `countDisableParts` the moment its clean-up
  // first acts. The 10 unit spacing gives each bullet a target of its own.
  for (int i = 0; i < 12; ++i) {
    obstacles.push_back(MakeObstacle({0, 10.0f * i}, 1));
    obstacles.back()->useDelay = false;
  }
  Frames(1);
  for (int i = 0; i < 12; ++i) Bullet({-3, 10.0f * i + 1}, {30, 0});
  std::vector<double> brokeAt(obstacles.size(), -1), firstOffAt(obstacles.size(), -1);
  for (int frame = 0; frame < 240; ++frame) {
    Frames(1);
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
      // -1 means not seen yet, so each time is recorded once, in the first frame that shows the
      // change.
      if (brokeAt[i] < 0 && obstacles[i]->released()) {
        brokeAt[i] = platform::Time::now;
        MoveCar(car, {300, 1});  // every piece is far behind the car from the break on
      }
      if (firstOffAt[i] < 0 && obstacles[i]->countDisableParts > 0) firstOffAt[i] = platform::Time::now;
    }
  }
  double shortest = 10, longest = 0;
  for (std::size_t i = 0; i < obstacles.size(); ++i) {
    ASSERT_GE(brokeAt[i], 0) << i;
    ASSERT_GE(firstOffAt[i], 0) << i;
    const double wait = firstOffAt[i] - brokeAt[i];
    EXPECT_GE(wait, 0.1) << i;
    // Both times are sampled once a frame, so the upper limit gets three frames of slack.
    EXPECT_LE(wait, 1.5 + 3 * kFrame) << i;
    shortest = std::min(shortest, wait);
    longest = std::max(longest, wait);
  }
  EXPECT_GT(longest - shortest, 0.4) << "each obstacle draws its own wait";
}

TEST_F(ObstacleTest, APieceGoesOffOnlyWhenMoreThanEightyEightBehindTheCar) {
  for (float distance : {87.0f, 89.0f}) {
    SCOPED_TRACE(distance);
    rt->LoadSceneNow("Empty");
    Ground();
    auto car = MakeCar({-4, 1});
    auto* obstacle = MakeObstacle({0, 0}, 1);
    Frames(1);
    car.body->SetVelocity({20, 0});
    while (!obstacle->released()) Frames(1);
    car.body->SetVelocity({0, 0});
    // Puts the piece ahead of the car while it settles, so it cannot be switched off before its
    // resting position is read.
    MoveCar(car, {-40, 1});
    Run(1.0f);  // the piece comes to rest
    const platform::Vec3 piece = obstacle->bodyes[0]->transform().position();
    const float dy = 1 - piece.y;
    // Solves for the horizontal offset that makes the straight-line distance exact. With the piece
    // at y = 0.26, dy is 0.74 and a distance of 87 needs about 86.997 along x.
    MoveCar(car, {piece.x + std::sqrt(distance * distance - dy * dy), 1});
    Run(2.0f);
    EXPECT_EQ(obstacle->countDisableParts, distance > 88 ? 1 : 0);
    EXPECT_EQ(obstacle->object().activeSelf(), distance < 88);
  }
}

TEST_F(ObstacleTest, APieceThrownOffTheGroundCountsNoContacts) {
  Ground();
  auto* piece = MakeObject("Resting", {0, 0.25f, 0});
  auto* body = piece->Add<platform::RigidBody>();
  body->SetMass(1);
  piece->Add<platform::BoxCollider>()->SetSize({0.5f, 0.5f});
  auto* part = piece->Add<ObstaclePart>();
  Run(0.5f);
  ASSERT_EQ(part->countContact, 2);
  body->SetVelocity({0, 15});
  Run(0.3f);
  ASSERT_GT(piece->transform().position().y, 2.0f) << "in the air";
  // The earlier 2 must not linger once nothing touches the piece, or flying debris would use up
  // the budget that all pieces share.
  EXPECT_EQ(part->countContact, 0);
  EXPECT_EQ(ObstaclePart::GetCountContacts(), 0) << "a piece in the air takes nothing of the budget";
}

TEST_F(ObstacleTest, TheKickAddsThreeTenthsOfTheRelativeVelocity) {
  for (float speed : {10.0f, 30.0f}) {
    SCOPED_TRACE(speed);
    rt->LoadSceneNow("Empty");
    Ground();
    auto* others = MakeObject("Others");
    auto* full = others->Add<ObstaclePart>();
    // A 2 kg piece out of gravity, falling straight onto the ground.
    auto* piece = MakeObject("Falling", {0, 3, 0});
    auto* body = piece->Add<platform::RigidBody>();
    body->SetMass(2);
    // Without gravity or rotation the piece meets the ground flat and at exactly `speed`, which
    // the expected kick is calculated from.
    body->SetGravityScale(0);
    body->SetFixedRotation(true);
    auto* collider = piece->Add<platform::BoxCollider>();
    collider->SetSize({0.5f, 0.5f});
    piece->Add<ObstaclePart>();
    Frames(1);
    full->countContact = 30;
    body->SetVelocity({0, -speed});
    bool kicked = false;
    for (int i = 0; i < 60 && !kicked; ++i) {
      Frames(1);
      kicked = !collider->enabled();
    }
    ASSERT_TRUE(kicked);
    // (-3, 8) × 2 kg + 0.3 × (0, speed), the ground's velocity less the piece's at the touch, on 2 kg.
    EXPECT_NEAR(body->velocity().x, -3.0f, 0.05f);
    // 0.3 of the speed shared over 2 kg is 0.15 per unit, giving 9.5 at speed 10 and 12.5 at speed
    // 30. Two speeds are needed to tell this term from a fixed kick.
    EXPECT_NEAR(body->velocity().y, 8.0f + 0.15f * speed, 0.3f);
  }
}

}  // namespace
}  // namespace test

namespace test {
namespace {

TEST_F(ObstacleTest, TheWorldReportCountsWhatWasBrokenAndThePool) {
  Ground();
  auto car = MakeCar({-4, 1});
  auto* obstacle = MakeObstacle({0, 0}, 3);
  auto* far = MakeObstacle({100, 0}, 2);
  MakeStructure<Tower>({6, 0}, 4, {3, 6}, 0, "Tower");
  far->object().SetActive(false);  // switched off structures count too
  platform::SceneObject blood("SplashHit_1");
  blood.Add<platform::ParticleEmitter>();
  blood.Add<game::Blood>();
  auto* pool = MakeObject("Pool")->Add<game::PoolObjects>();
  pool->initCount = 2;
  // The same template is listed twice with two copies each, so the report should show 2 × 2 = 4
  // instances under one name.
  pool->prefabs = {platform::Ref<platform::SceneObject>(&blood),
                   platform::Ref<platform::SceneObject>(&blood)};
  Frames(1);
  // A life of 5 s outlasts the 0.6 s run below, so this copy is still active when the report is
  // taken.
  game::PoolObjects::Spawn(blood, {0, 0, 0}, 5.0f);
  EXPECT_EQ(game::DumpWorld()["maxPieceSpeed"], 0.0f) << "frozen pieces are not loose";
  car.body->SetVelocity({20, 0});
  Run(0.6f);
  platform::Json world = game::DumpWorld();
  const float fastest = world["maxPieceSpeed"];
  EXPECT_GT(fastest, 0.5f) << "the pieces flew off the car";
  for (auto* piece : Pieces(*obstacle)) EXPECT_LE(piece->velocity().Length(), fastest);
  EXPECT_EQ(world["obstacles"], (platform::Json{{"total", 2}, {"broken", 1}}));
  EXPECT_EQ(world["towers"], (platform::Json{{"total", 1}, {"collapsed", 1}}));
  EXPECT_EQ(world["piecesSwitchedOff"], 0);
  EXPECT_EQ(world["pool"]["SplashHit_1"], (platform::Json{{"instances", 4}, {"active", 1}}));
  EXPECT_EQ(world["bloodActive"], 1);
  EXPECT_EQ(world["obstacleSounds"], 0);
  EXPECT_EQ(world["towerSounds"], 0);
  // `blood` is a local object that the pool refers to, so the scene is unloaded while it still
  // exists.
  rt->LoadSceneNow("Empty");
}

}  // namespace
}  // namespace test
