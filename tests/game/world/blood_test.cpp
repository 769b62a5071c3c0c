// Blood effects: the colour option at creation, the count of live effects, and the way back to the pool
// once no camera sees them.

#include <gtest/gtest.h>

#include "game/progress/progress.h"
#include "tests/game/world/world_fixture.h"

namespace test {
namespace {

using game::Blood;
using game::PoolObjects;

// The tests build a blood template, let a pool copy it and read the copies back through the static
// pool list, so the copies are checked and not the template. These three colours differ, so a
// copy's start colours show how it was made: both template reds mean they were kept, the dark one
// as minimum means they were replaced. The pool has to exist before Spawn, which hands out its
// copies.
constexpr platform::Color kTemplateMin{0.8f, 0.05f, 0.05f, 1};
constexpr platform::Color kTemplateMax{0.5f, 0.0f, 0.0f, 1};
constexpr platform::Color kDarkFirst{0.05f, 0.04f, 0.04f, 1};

class BloodTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    blood = std::make_unique<platform::SceneObject>("SplashHit_1");
    auto* emitter = blood->Add<platform::ParticleEmitter>();
    emitter->startColorMin = kTemplateMin;
    emitter->startColorMax = kTemplateMax;
    emitter->duration = 0.5f;
    emitter->startLifetime = {0.3f, 0.6f};
    emitter->bursts = {{0, 10}};
    blood->Add<Blood>()->blackColor[0] = kDarkFirst;
  }
  // The frame run here lets the pool make its copies, so callers can index them at once. The
  // template itself stays outside the scene, owned by the fixture.
  PoolObjects* MakePool(int initCount = 2) {
    auto o = std::make_unique<platform::SceneObject>("Pool");
    auto* pool = o->Add<PoolObjects>();
    pool->initCount = initCount;
    pool->prefabs.emplace_back(blood.get());
    rt->AddToScene(std::move(o));
    Frames(1);
    return pool;
  }
  platform::ParticleEmitter* Emitter(std::size_t i) {
    return PoolObjects::poolInstances[0]->at(i)->Get<platform::ParticleEmitter>();
  }
  std::unique_ptr<platform::SceneObject> blood;
};

TEST_F(BloodTest, WithoutAStoredOptionBloodIsDarkWithAGreyThatDiffersPerCopy) {
  ASSERT_FALSE(store().HasKey(game::keys::kColorBlood));
  MakePool(3);
  for (std::size_t i = 0; i < 3; ++i) {
    platform::ParticleEmitter* e = Emitter(i);
    EXPECT_EQ(e->startColorMin, kDarkFirst);
    platform::Color grey = e->startColorMax;
    EXPECT_GE(grey.r, Blood::kGreyMin);
    EXPECT_LE(grey.r, Blood::kGreyMax);
    EXPECT_EQ(grey.g, grey.r);
    EXPECT_EQ(grey.b, grey.r);
    EXPECT_EQ(grey.a, 1.0f);
  }
  // Two of the three random greys may coincide; only all three being equal fails.
  EXPECT_FALSE(Emitter(0)->startColorMax == Emitter(1)->startColorMax &&
               Emitter(1)->startColorMax == Emitter(2)->startColorMax);
}

TEST_F(BloodTest, AnyNonZeroOptionKeepsTheTemplatesOwnRed) {
  for (int option : {1, 2, -1}) {
    Blood::SetCurrentColor(option);
    // The scene load drops the previous pool, so index 0 below is a copy made under the new
    // option.
    rt->LoadSceneNow("Empty");
    MakePool(1);
    EXPECT_EQ(Emitter(0)->startColorMin, kTemplateMin) << option;
    EXPECT_EQ(Emitter(0)->startColorMax, kTemplateMax) << option;
  }
  Blood::SetCurrentColor(0);
  rt->LoadSceneNow("Empty");
  MakePool(1);
  EXPECT_EQ(Emitter(0)->startColorMin, kDarkFirst);
}

TEST_F(BloodTest, TheColourIsFixedWhenACopyIsMade) {
  MakePool(1);
  Blood::SetCurrentColor(1);
  PoolObjects::Spawn(*blood, {0, 0, 0}, 1.0f);
  EXPECT_EQ(Emitter(0)->startColorMin, kDarkFirst) << "a change shows in the next level";
}

TEST_F(BloodTest, EnabledEffectsAreCounted) {
  MakePool(2);
  EXPECT_EQ(Blood::countParticleSys, 0);
  // The last argument is the time until return: after 0.4 s the 0.3 s effect is gone, after 0.7 s
  // the 0.6 s one too.
  PoolObjects::Spawn(*blood, {0, 0, 0}, 0.3f);
  PoolObjects::Spawn(*blood, {0, 0, 0}, 0.6f);
  EXPECT_EQ(Blood::countParticleSys, 2);
  Run(0.4f);
  EXPECT_EQ(Blood::countParticleSys, 1);
  Run(0.3f);
  EXPECT_EQ(Blood::countParticleSys, 0);
}

TEST_F(BloodTest, AnEffectThatLeavesTheScreenIsBackInThePoolOneHundredthOfASecondLater) {
  platform::Renderer renderer;
  rt->AddSubsystem(&renderer);
  auto* cam = MakeObject("Main Camera", {0, 0, -10});
  cam->tag = "MainCamera";
  cam->Add<platform::Camera>()->orthographicSize = 5;
  MakePool(1);
  platform::SceneObject* limb = MakeObject("Limb", {0, 0, 0});
  // Thirty seconds is far longer than the test runs, so only leaving the view can explain the
  // return.
  PoolObjects::Spawn(*blood, &limb->transform(), {0, 0, 0}, 0, 30.0f);
  platform::SceneObject* copy = PoolObjects::poolInstances[0]->at(0).get();
  Frames(3);
  ASSERT_TRUE(copy->activeSelf());
  ASSERT_EQ(Blood::countParticleSys, 1);
  // The camera moves on and leaves the effect behind.
  cam->transform().SetPosition(platform::Vec3{100, 0, -10});
  Frames(1);
  EXPECT_TRUE(copy->activeSelf()) << "not before 0.01 s have passed";
  Frames(1);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_EQ(Blood::countParticleSys, 0);
  // The copy hung on the limb while in use; it must be back under the pool's own object.
  EXPECT_EQ(copy->parent(), &PoolObjects::instance->object());
  // The renderer is a local and dies before TearDown resets the runtime, so it has to be taken out
  // here.
  rt->RemoveSubsystem(&renderer);
}

}  // namespace
}  // namespace test
