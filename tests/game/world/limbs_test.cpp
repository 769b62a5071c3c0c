// Ragdoll limbs on real bodies: who makes a limb bleed and who earns a damaged part, the cap of active
// blood effects, and the contact budget shared by every limb of every figure.

#include <gtest/gtest.h>

#include "game/common/types.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace test {
namespace {

using game::StickPart;

class LimbTest : public EnemyTest {
 protected:
  /// A downed figure at the origin (no gravity) whose limbs bleed from a pooled blood effect; the level's
  /// UI counts.
  void SetUpLevel() {
    ui = MakeLevelUi();
    blood = std::make_unique<platform::SceneObject>("SplashHit_1");
    auto* emitter = blood->Add<platform::ParticleEmitter>();
    emitter->duration = 0.25f;
    emitter->startLifetime = {0.4f, 0.8f};
    blood->Add<game::Blood>();
    auto* pool = MakeObject("Pool")->Add<game::PoolObjects>();
    pool->initCount = 4;
    pool->prefabs = {platform::Ref<platform::SceneObject>(blood.get())};
    figure = MakeFigure({0, 0});
    figure.enemy->bloods = {platform::Ref<platform::SceneObject>(blood.get())};
    Frames(1);
    figure.enemy->Destruction();
  }
  /// Blood copies active now, and how many of them hang under a limb of the figure.
  int ActiveBlood(int* attached = nullptr) {
    int active = 0, under = 0;
    for (auto& list : game::PoolObjects::poolInstances)
      for (auto& copy : *list)
        if (copy && copy->activeSelf()) {
          ++active;
          for (auto* limb : figure.limbs) under += copy->parent() == &limb->object();
        }
    if (attached) *attached = under;
    return active;
  }

  game::UI* ui = nullptr;
  std::unique_ptr<platform::SceneObject> blood;
  Figure figure;
};

// One hitter flies into the figure's torso from the left: (its tag and layer, its speed) give blood and
// a damaged part, blood only, or nothing.
TEST_F(LimbTest, LimbsBleedAbove8AndCountOnlyForTheCarAndItsBullets) {
  struct Case {
    const char* what;
    const char* tag;
    int layer;
    float speed;
    bool bleeds;
    bool counts;
  };
  const Case cases[] = {
      {"the car at 8", "CAR", 12, 8.0f, false, false},
      {"the car just above 8", "CAR", 12, 8.5f, true, true},
      {"a car bullet", "BULLET_PLAYER", 0, 20, true, true},
      {"a trooper's bullet", "BULLET", 16, 20, true, false},
      {"obstacle debris", "Untagged", 22, 20, true, false},
      {"the ground, fast", "GROUND", 0, 20, false, false},
      {"a slow trooper bullet", "BULLET", 16, 6, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    SetUpLevel();
    // A light hitter: it bounces off the first limb it meets, so one limb starts one contact.
    Hitter(c.tag, {-1.0f, 1.35f}, {c.speed, 0}, c.layer, 0.05f);
    Run(0.3f);
    int attached = 0;
    EXPECT_EQ(ActiveBlood(&attached), c.bleeds ? 1 : 0);
    EXPECT_EQ(attached, c.bleeds ? 1 : 0) << "a pooled copy follows the limb";
    EXPECT_EQ(ui->countDamagedPart, c.counts ? 1 : 0);
  }
  rt->LoadSceneNow("Empty");
}

TEST_F(LimbTest, WithoutBloodTemplatesOrAbove137ActiveEffectsNothingBleedsOrCounts) {
  struct Case {
    const char* what;
    int activeBefore;
    bool templates;
    bool bleeds;
  };
  for (Case c : {Case{"137 active", 137, true, true}, Case{"138 active", 138, true, false},
                 Case{"no templates", 0, false, false}}) {
    SCOPED_TRACE(c.what);
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    SetUpLevel();
    if (!c.templates) figure.enemy->bloods.clear(), figure.limbs[1]->Get<StickPart>()->countBloods = 0;
    game::Blood::countParticleSys = c.activeBefore;
    Hitter("CAR", {-1.0f, 1.35f}, {20, 0}, 12, 0.05f);
    Run(0.3f);
    EXPECT_EQ(ActiveBlood(), c.bleeds ? 1 : 0);
    EXPECT_EQ(ui->countDamagedPart, c.bleeds ? 1 : 0) << "a part counts only when it bleeds";
  }
  rt->LoadSceneNow("Empty");
}

// The budget acts from the 26th contact point over every limb in the scene: with 25 reported a new
// contact is handled as usual; with 26 the limb drops its collider for 0.5 s and is thrown up.
TEST_F(LimbTest, TheContactBudgetActsFromThe26thContactPoint) {
  for (int reported : {25, 26}) {
    SCOPED_TRACE(reported);
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    SetUpLevel();
    // Limbs of another figure far away, holding the reported points.
    Figure pile = MakeFigure({50, 50});
    Frames(1);
    pile.limbs[0]->Get<StickPart>()->countContact = reported - 5;
    pile.limbs[1]->Get<StickPart>()->countContact = 5;
    ASSERT_EQ(StickPart::GetCountContacts(), reported);
    StickPart* torso = figure.limbs[1]->Get<StickPart>();
    Hitter("CAR", {-1.0f, 1.35f}, {20, 0}, 12, 0.05f);
    const bool over = reported >= StickPart::kContactBudget;
    for (int i = 0; i < 30 && torso->collider->enabled() && figure.limbs[1]->velocity().x == 0; ++i)
      Frames(1);
    EXPECT_EQ(torso->collider->enabled(), !over);
    if (over) {
      EXPECT_GT(figure.limbs[1]->velocity().y, 10) << "thrown up by 18 (on 0.5 kg)";
      EXPECT_EQ(torso->countContact, 0);
      Run(0.45f);
      EXPECT_FALSE(torso->collider->enabled());
      Run(0.1f);
      EXPECT_TRUE(torso->collider->enabled()) << "back on after 0.5 s";
    }
    // Bleeding goes on either way (a torso thrown up may then knock the hitter into another limb).
    EXPECT_GE(ui->countDamagedPart, 1);
  }
  rt->LoadSceneNow("Empty");
}

TEST_F(LimbTest, LimbsLeaveTheRegistryWhenTheyGoOff) {
  Figure f = MakeFigure({0, 0});
  Frames(1);
  ASSERT_EQ(StickPart::allSticks.size(), 3u);
  f.limbs[0]->Get<StickPart>()->countContact = 4;
  f.limbs[0]->object().SetActive(false);
  EXPECT_EQ(StickPart::allSticks.size(), 2u);
  EXPECT_EQ(f.limbs[0]->Get<StickPart>()->countContact, 0);
  rt->LoadSceneNow("Empty");
  EXPECT_TRUE(StickPart::allSticks.empty()) << "the scene's limbs left with it";
}

}  // namespace
}  // namespace test
