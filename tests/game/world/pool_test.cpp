// The object pool: copies made at start-up, handed out and taken back, growth, kinds and tracking.

#include <gtest/gtest.h>

#include <set>

#include "tests/game/world/world_fixture.h"

namespace test {
namespace {

using game::PoolObjects;

// Checks how the pool hands out, returns and grows its copies, mostly by building templates,
// adding one configured pool to the runtime and stepping frames until lifetimes run out. The tests
// read the pool's static state directly: instance, poolInstances with one list per template, and
// updateData for the tracked copies. Templates must be registered before the frame that activates
// the pool, because its lists are filled then. Later spawns change those same lists, so the sizes
// and slot numbers checked depend on the order of the calls before them.
class PoolTest : public WorldTest {
 protected:
  /// A template outside every scene: an object with a child marker.
  platform::SceneObject* Template(const std::string& name) {
    // The fixture owns the template and never adds it to the runtime. TearDown destroys the
    // runtime before this vector goes, so templates outlive the pool that refers to them.
    templates.push_back(std::make_unique<platform::SceneObject>(name));
    return templates.back().get();
  }
  PoolObjects* MakePool(std::vector<platform::SceneObject*> prefabs, int initCount = 8) {
    auto o = std::make_unique<platform::SceneObject>("Pool");
    // An origin away from zero tells local and world positions apart: a copy returned to world (0,
    // 0) would read (-100, -50) relative to the pool, not (0, 0).
    o->transform().SetLocalPosition({100, 50, 0});
    auto* pool = o->Add<PoolObjects>();
    // The count and the templates are set while the object is still outside the scene, since the
    // first activation reads them to make the copies.
    pool->initCount = initCount;
    for (auto* p : prefabs) pool->prefabs.emplace_back(p);
    rt->AddToScene(std::move(o));
    Frames(1);  // first activation
    return pool;
  }
  int ActiveCopies(std::size_t list) const {
    int n = 0;
    // An entry may be empty, so it is tested before activeSelf is asked; an empty entry counts as
    // not active.
    for (auto& c : *PoolObjects::poolInstances[list]) n += c && c->activeSelf();
    return n;
  }
  std::vector<std::unique_ptr<platform::SceneObject>> templates;
};

TEST_F(PoolTest, StartUpMakesInactiveCopiesUnderThePoolAndPublishesIt) {
  auto* a = Template("A");
  auto* b = Template("B");
  EXPECT_FALSE(PoolObjects::instance);
  PoolObjects* pool = MakePool({a, b}, 3);
  EXPECT_EQ(PoolObjects::instance.get(), pool);
  ASSERT_EQ(PoolObjects::poolInstances.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(PoolObjects::poolInstances[i]->size(), 3u);
    for (auto& copy : *PoolObjects::poolInstances[i]) {
      EXPECT_FALSE(copy->activeSelf());
      EXPECT_EQ(copy->parent(), &pool->object());
      EXPECT_EQ(copy->name, (i == 0 ? "A" : "B") + std::string("(Clone)"));
      ASSERT_NE(copy->Get<game::PoolableHelper>(), nullptr);
      // The helper on a copy refers to the very list that holds it. That link lets a destroyed
      // copy leave its own list, which the destruction test further down relies on.
      EXPECT_EQ(copy->Get<game::PoolableHelper>()->poolWithThisObject, PoolObjects::poolInstances[i]);
    }
  }
}

TEST_F(PoolTest, TheNinthRequestGrowsThePoolAndTheNewCopyIsReused) {
  auto* a = Template("A");
  PoolObjects* pool = MakePool({a});
  std::vector<platform::SceneObject*> handed;
  // The default of 8 prepared copies serves i = 0 to 7, and i = 8 finds none free, so the list
  // grows to 9. No frame runs inside the loop, so no lifetime can end between the requests.
  for (int i = 0; i < 9; ++i) handed.push_back(PoolObjects::Spawn(*a, {float(i), 0, 0}, 1.0f));
  ASSERT_EQ(PoolObjects::poolInstances[0]->size(), 9u);
  platform::SceneObject* ninth = handed[8];
  EXPECT_EQ(ninth->parent(), nullptr) << "a copy made on demand stands at the top level";
  EXPECT_EQ(ninth, PoolObjects::poolInstances[0]->back().get());
  EXPECT_EQ(ActiveCopies(0), 9);
  // 1.1 s is 66 frames, past the 60 that a lifetime of 1 s takes, so the prepared copies and the
  // added one are all back before the second round.
  Run(1.1f);
  EXPECT_EQ(ActiveCopies(0), 0);
  EXPECT_EQ(ninth->parent(), &pool->object()) << "returned copies hang under the pool";
  // Nine at once again: no tenth copy.
  for (int i = 0; i < 9; ++i) PoolObjects::Spawn(*a, {0, 0, 0}, 1.0f);
  EXPECT_EQ(PoolObjects::poolInstances[0]->size(), 9u);
  EXPECT_EQ(ActiveCopies(0), 9);
}

TEST_F(PoolTest, AMissingTemplateIsAppendedWithItsOwnListAndFoundThereNextTime) {
  auto* a = Template("A");
  auto* stranger = Template("Stranger");
  PoolObjects* pool = MakePool({a}, 2);
  platform::SceneObject* first = PoolObjects::Spawn(*stranger, {1, 2, 0}, 0.5f);
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(pool->prefabs.size(), 2u);
  ASSERT_EQ(PoolObjects::poolInstances.size(), 2u);
  // The new template and its list share an index: prefabs[1] goes with poolInstances[1]. Adding to
  // one without the other would make later lookups use the wrong list.
  EXPECT_EQ(pool->prefabs[1].get(), stranger);
  EXPECT_EQ(PoolObjects::poolInstances[1]->size(), 1u);
  Run(0.6f);
  platform::SceneObject* again = PoolObjects::Spawn(*stranger, {1, 2, 0}, 0.5f);
  EXPECT_EQ(again, first);
  EXPECT_EQ(pool->prefabs.size(), 2u);
  EXPECT_EQ(PoolObjects::poolInstances[1]->size(), 1u);
}

TEST_F(PoolTest, ATemplateListedTwiceServesOnlyFromItsFirstEntry) {
  auto* a = Template("A");
  MakePool({a, a}, 2);
  // Two copies are ready in each list. The third request grows list 0 to 3 although list 1 still
  // has two free, because the search for the template stops at its first entry.
  for (int i = 0; i < 3; ++i) PoolObjects::Spawn(*a, {0, 0, 0}, 5.0f);
  EXPECT_EQ(PoolObjects::poolInstances[0]->size(), 3u);
  EXPECT_EQ(ActiveCopies(0), 3);
  EXPECT_EQ(PoolObjects::poolInstances[1]->size(), 2u);
  EXPECT_EQ(ActiveCopies(1), 0);
}

TEST_F(PoolTest, AFreeCopyIsAttachedToTheParentAndANewOneOnlyPlacedThere) {
  auto* a = Template("A");
  MakePool({a}, 1);
  platform::SceneObject* limb = MakeObject("Limb", {5, 5, 0});
  // The limb is turned so that the rotation check means something: a copy that merely inherited
  // from its parent would read 30 degrees, not the 0 passed to Spawn.
  limb->transform().SetLocalRotation(30);
  PoolObjects::Spawn(*a, &limb->transform(), {5, 5, 0}, 0, 3.0f);
  // The copy is read from its slot in the list, as this form of Spawn is called here without using
  // a result.
  platform::SceneObject* attached = PoolObjects::poolInstances[0]->at(0).get();
  EXPECT_TRUE(attached->activeSelf());
  EXPECT_EQ(attached->parent(), limb);
  EXPECT_NEAR(attached->transform().rotation(), 0, 1e-3) << "world rotation set to angleZ";
  limb->transform().SetPosition(platform::Vec3{8, 5, 0});
  EXPECT_NEAR(attached->transform().position().x, 8, 1e-4) << "an attached copy follows the limb";

  // The only copy is still out, since no frame has passed of its 3 s, so this request has to make
  // a second one.
  PoolObjects::Spawn(*a, &limb->transform(), {8, 5, 0}, 0, 3.0f);
  ASSERT_EQ(PoolObjects::poolInstances[0]->size(), 2u);
  platform::SceneObject* loose = PoolObjects::poolInstances[0]->at(1).get();
  EXPECT_EQ(loose->parent(), nullptr);
  EXPECT_NEAR(loose->transform().position().x, 8, 1e-4);
  limb->transform().SetPosition(platform::Vec3{12, 5, 0});
  EXPECT_NEAR(loose->transform().position().x, 8, 1e-4) << "a copy made on demand is not attached";
}

TEST_F(PoolTest, AReturnedCopyIsInactiveAtThePoolOriginWithItsRotationAndScale) {
  auto* a = Template("A");
  PoolObjects* pool = MakePool({a}, 1);
  platform::SceneObject* copy = PoolObjects::Spawn(*a, {3, 4, 0}, 0.2f);
  // Rotation and scale are changed after the hand-out, so the values found after the return can
  // only come from the copy itself and not from Spawn.
  copy->transform().SetRotation(45);
  copy->transform().SetLocalScale({2, 3, 1});
  Run(0.3f);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(copy->parent(), &pool->object());
  // Local (0, 0) under this pool is (100, 50) in the world, far from the (3, 4) where the copy was
  // handed out.
  platform::Vec3 local = copy->transform().localPosition();
  EXPECT_EQ(local.x, 0);
  EXPECT_EQ(local.y, 0);
  EXPECT_NEAR(copy->transform().rotation(), 45, 1e-3);
  EXPECT_NEAR(copy->transform().localScale().x, 2, 1e-5);
  // Handed out again, its scale is set back to 1.
  PoolObjects::Spawn(*a, {0, 0, 0}, 1.0f);
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_NEAR(copy->transform().localScale().x, 1, 1e-5);
}

TEST_F(PoolTest, BackToPoolTakesTheCopyBackInTheNextFrameAndAnEarlyReturnStillEndsTheFirstLifetime) {
  auto* a = Template("A");
  MakePool({a}, 1);
  // This lifetime of 1 s is not cancelled by the early return. One frame, then 30, then 36 make 67
  // frames, about 1.12 s, so it ends during the second hand-out although that one asked for 5 s.
  platform::SceneObject* copy = PoolObjects::Spawn(*a, {0, 0, 0}, 1.0f);
  PoolObjects::BackToPool(*copy);
  Frames(1);
  EXPECT_FALSE(copy->activeSelf()) << "0.01 s is over in the next frame at normal speed";
  Run(0.5f);
  // Handed out again for 5 s: the first lifetime (1 s from the first spawn) still ends it.
  EXPECT_EQ(PoolObjects::Spawn(*a, {0, 0, 0}, 5.0f), copy);
  Run(0.6f);
  EXPECT_FALSE(copy->activeSelf());
}

TEST_F(PoolTest, BackToPoolWaitsTenSecondsOfRealTimeWhenPaused) {
  auto* a = Template("A");
  MakePool({a}, 1);
  platform::SceneObject* copy = PoolObjects::Spawn(*a, {0, 0, 0}, 100.0f);
  // With time at a thousandth, the 0.01 s wait stretches to 0.01 / 0.001 = 10 s of frames. After
  // 540 frames (9 s) the copy is still out; 90 more make 10.5 s and it is back. The 100 s lifetime
  // is too long to be what ends it.
  platform::Time::scale = 0.001f;
  PoolObjects::BackToPool(*copy);
  Run(9.0f);
  EXPECT_TRUE(copy->activeSelf());
  Run(1.5f);
  EXPECT_FALSE(copy->activeSelf());
}

TEST_F(PoolTest, KindsFindTheirTemplateByNameAndAMissingKindLogsOneLine) {
  auto* wave = Template("SplashHitWave");
  MakePool({wave}, 1);
  game::PoolObjects::Spawn(game::Poolable::SplashHitWave, {7, 1, 0}, 0.5f);
  platform::SceneObject* copy = PoolObjects::poolInstances[0]->at(0).get();
  EXPECT_TRUE(copy->activeSelf());
  EXPECT_NEAR(copy->transform().position().x, 7, 1e-4);
  // All in use: a new copy under the pool.
  game::PoolObjects::Spawn(game::Poolable::SplashHitWave, {7, 1, 0}, 0.5f);
  EXPECT_EQ(PoolObjects::poolInstances[0]->size(), 2u);
  EXPECT_EQ(PoolObjects::poolInstances[0]->at(1)->parent(), &PoolObjects::instance->object());

  // Taken before the failing request so the check compares against the real count. Unlike a
  // request by template object, a request for an unknown kind leaves the lists as they were.
  std::size_t lists = PoolObjects::poolInstances.size();
  game::PoolObjects::Spawn(game::Poolable::SplashHit_3, {0, 0, 0}, 0.5f);
  // CountLog compares whole lines, so the wording, brackets and spacing of the message must match
  // exactly, and a second identical line would fail the test.
  EXPECT_EQ(CountLog("Префаб [SplashHit_3] не найден !"), 1);
  EXPECT_EQ(PoolObjects::poolInstances.size(), lists) << "kinds never add templates";
}

TEST_F(PoolTest, ATrackedCopyFollowsItsTargetUntilItsReturnRemovesTheRecord) {
  auto* wave = Template("SplashHitWave");
  MakePool({wave}, 1);
  platform::SceneObject* target = MakeObject("Target", {1, 1, 0});
  game::PoolObjects::Spawn(game::Poolable::SplashHitWave, target->transform(), {1, 1, 0}, 0.5f);
  platform::SceneObject* copy = PoolObjects::poolInstances[0]->at(0).get();
  ASSERT_EQ(PoolObjects::updateData.size(), 1u);
  target->transform().SetPosition(platform::Vec3{4, 2, 0});
  Frames(1);
  EXPECT_NEAR(copy->transform().position().x, 4, 1e-4);
  EXPECT_NEAR(copy->transform().position().y, 2, 1e-4);
  // The record lives as long as the hand-out: 37 frames in all exceed the 30 of its 0.5 s, and the
  // return that switches the copy off also clears updateData.
  Run(0.6f);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(PoolObjects::updateData.empty());
}

TEST_F(PoolTest, TheFirstFreeCopyInCreationOrderIsHandedOut) {
  auto* a = Template("A");
  MakePool({a}, 3);
  std::vector<platform::SceneObject*> copies;
  for (int i = 0; i < 3; ++i) copies.push_back(PoolObjects::Spawn(*a, {0, 0, 0}, 10.0f));
  ASSERT_EQ(copies[0], PoolObjects::poolInstances[0]->at(0).get());
  // copies[1] stays out, so slots 0 and 2 are the free ones. Slot 0 comes back second yet is
  // served first, since the search runs through the list from its start.
  PoolObjects::BackToPool(*copies[2]);
  Frames(1);
  PoolObjects::BackToPool(*copies[0]);
  Frames(1);
  EXPECT_EQ(PoolObjects::Spawn(*a, {0, 0, 0}, 10.0f), copies[0]) << "the first made, not the last returned";
  EXPECT_EQ(PoolObjects::Spawn(*a, {0, 0, 0}, 10.0f), copies[2]);
}

TEST_F(PoolTest, ACopyByKindKeepsItsScaleAndATrackedOneFollowsThePositionOnly) {
  auto* wave = Template("SplashHitWave");
  // An uneven scale other than 1 shows the difference between the two ways of asking: a request by
  // template object sets the scale to 1, a request by kind leaves the (2, 3) taken from the
  // template.
  wave->transform().SetLocalScale({2, 3, 1});
  MakePool({wave}, 2);
  platform::SceneObject* target = MakeObject("Target", {1, 1, 0});
  target->transform().SetLocalRotation(40);
  game::PoolObjects::Spawn(game::Poolable::SplashHitWave, {0, 0, 0}, 5.0f);
  // The first request still holds slot 0, so the tracked copy is slot 1, which the checks below
  // depend on.
  game::PoolObjects::Spawn(game::Poolable::SplashHitWave, target->transform(), {1, 1, 0}, 5.0f);
  for (int i = 0; i < 2; ++i) {
    platform::SceneObject* copy = PoolObjects::poolInstances[0]->at(static_cast<std::size_t>(i)).get();
    ASSERT_TRUE(copy->activeSelf());
    EXPECT_NEAR(copy->transform().localScale().x, 2, 1e-5) << i;
    EXPECT_NEAR(copy->transform().localScale().y, 3, 1e-5) << i;
  }
  platform::SceneObject* tracked = PoolObjects::poolInstances[0]->at(1).get();
  target->transform().SetPosition(platform::Vec3{6, 2, 0});
  // The target stood at 40 degrees at the hand-out and now turns to 75; the copy stays at 0, so
  // neither the starting angle nor the change reaches it.
  target->transform().SetLocalRotation(75);
  Frames(1);
  EXPECT_NEAR(tracked->transform().position().x, 6, 1e-4);
  EXPECT_NEAR(tracked->transform().position().y, 2, 1e-4);
  EXPECT_NEAR(tracked->transform().rotation(), 0, 1e-3) << "the target's turn is not followed";
}

TEST_F(PoolTest, DisablingThePoolDropsItsTrackingRecords) {
  auto* wave = Template("SplashHitWave");
  PoolObjects* pool = MakePool({wave}, 1);
  platform::SceneObject* target = MakeObject("Target", {1, 1, 0});
  game::PoolObjects::Spawn(game::Poolable::SplashHitWave, target->transform(), {1, 1, 0}, 5.0f);
  ASSERT_EQ(PoolObjects::updateData.size(), 1u);
  pool->SetEnabled(false);
  EXPECT_TRUE(PoolObjects::updateData.empty());
  // Switching the pool on again does not bring records back: the target goes to x = 6 while the
  // copy stays at 1.
  pool->SetEnabled(true);
  platform::SceneObject* copy = PoolObjects::poolInstances[0]->at(0).get();
  target->transform().SetPosition(platform::Vec3{6, 2, 0});
  Frames(1);
  EXPECT_NEAR(copy->transform().position().x, 1, 1e-4) << "nothing follows the target any more";
}

TEST_F(PoolTest, ACopyDestroyedDuringItsWaitIsSkippedAndItsRecordStillRemoved) {
  auto* wave = Template("SplashHitWave");
  auto* a = Template("A");
  MakePool({wave, a}, 1);
  platform::SceneObject* target = MakeObject("Target", {1, 1, 0});
  // Two cases run side by side: list 0 holds a tracked copy, whose record outlives it for a while,
  // and list 1 an untracked one with only its lifetime pending.
  game::PoolObjects::Spawn(game::Poolable::SplashHitWave, target->transform(), {1, 1, 0}, 0.5f);
  PoolObjects::Spawn(*a, {0, 0, 0}, 0.5f);
  platform::Destroy(PoolObjects::poolInstances[0]->at(0).get());
  platform::Destroy(PoolObjects::poolInstances[1]->at(0).get());
  // The lists are checked after a frame, which gives the destruction time to take effect and the
  // helpers time to remove their entries.
  Frames(1);
  EXPECT_TRUE(PoolObjects::poolInstances[0]->empty()) << "the helper took the destroyed copy out of its list";
  EXPECT_TRUE(PoolObjects::poolInstances[1]->empty());
  Run(0.6f);
  // While the copy was gone the tracking logged it and went on.
  EXPECT_GE(CountLog("null"), 1);
  // The record goes when the 0.5 s wait ends, even with no copy left to return; otherwise tracking
  // would go on logging for a copy that no longer exists.
  EXPECT_TRUE(PoolObjects::updateData.empty());
  // The pool still serves both templates.
  EXPECT_NE(PoolObjects::Spawn(*a, {0, 0, 0}, 0.5f), nullptr);
}

TEST_F(PoolTest, WithoutALivePoolNothingIsHandedOutOrTakenBack) {
  auto* a = Template("A");
  platform::SceneObject* loose = MakeObject("Loose");
  PoolObjects::BackToPool(*loose);
  EXPECT_EQ(PoolObjects::Spawn(*a, {0, 0, 0}, 1.0f), nullptr);
  // Two frames are more than the 0.01 s after which a live pool would have switched the object
  // off.
  Frames(2);
  EXPECT_TRUE(loose->activeSelf());
}

TEST_F(PoolTest, AScenesCopiesLeaveTheListsWhenItUnloads) {
  auto* a = Template("A");
  MakePool({a}, 3);
  // The list is kept in a local variable because the check after the load must reach this same
  // list without indexing poolInstances again.
  auto list = PoolObjects::poolInstances[0];
  rt->LoadSceneNow("Empty");
  EXPECT_TRUE(list->empty());
  EXPECT_FALSE(PoolObjects::instance);
}

TEST_F(PoolTest, StartUpLeavesTheBloodCountAtZero) {
  auto* blood = Template("SplashHit_1");
  blood->Add<platform::ParticleEmitter>();
  blood->Add<game::Blood>();
  // Starting from 5 shows that start-up leaves exactly 0, not the earlier value plus or minus the
  // four copies made. The single hand-out then counts as 1.
  game::Blood::countParticleSys = 5;
  MakePool({blood}, 4);
  EXPECT_EQ(game::Blood::countParticleSys, 0);
  PoolObjects::Spawn(*blood, {0, 0, 0}, 1.0f);
  EXPECT_EQ(game::Blood::countParticleSys, 1);
}

TEST(CommonUtils, GetRandomItemReturnsEveryElementOfTheSequence) {
  // The fixed seed makes the draws repeatable. With 200 draws from three items, missing one by
  // chance is negligible, so a missing 10 or 30 would point to an end of the range that is never
  // picked.
  platform::Random::Seed(7);
  std::vector<int> items{10, 20, 30};
  std::set<int> seen;
  for (int i = 0; i < 200; ++i) seen.insert(game::CommonUtils::GetRandomItem(items));
  EXPECT_EQ(seen, (std::set<int>{10, 20, 30}));
  std::vector<int> one{4};
  EXPECT_EQ(game::CommonUtils::GetRandomItem(one), 4);
}

}  // namespace
}  // namespace test
