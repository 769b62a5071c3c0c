// Enemy figures on real bodies: the set-up (limb components, hip, layers), the downing by the car and
// by the car gun's bullets (once), slow motion by chanceSlowMo, the scream, and the far-behind switch-off.

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "game/common/types.h"
#include "game/enemies/enemy_types.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "tests/game/enemies/enemy_fixture.h"

namespace test {
namespace {

using game::Enemy;

TEST_F(EnemyTest, SetUpGivesEveryLimbAStickPartFindsTheHipAndSharesOneEnemyLayer) {
  std::set<int> layersUsed;
  for (int i = 0; i < 12; ++i) {
    Figure f = MakeFigure({i * 3.0f, 0});
    Frames(1);
    ASSERT_TRUE(f.enemy->hip);
    EXPECT_EQ(f.enemy->hip.get(), &f.limbs[0]->object()) << "the limb named Hip, before it renamed itself";
    EXPECT_EQ(f.enemy->collider.get(), f.root->Get<platform::Collider>());
    const int layer = f.limbs[0]->object().layer;
    EXPECT_GE(layer, 8);
    EXPECT_LE(layer, 11);
    for (auto* limb : f.limbs) {
      auto* part = limb->Get<game::StickPart>();
      ASSERT_NE(part, nullptr);
      EXPECT_EQ(part->enemy.get(), f.enemy);
      EXPECT_EQ(limb->object().layer, layer) << "one layer for the whole figure";
      EXPECT_EQ(limb->object().name.find("---"), limb->object().name.find_first_of('-'))
          << limb->object().name << ": renamed with its id";
      EXPECT_FALSE(limb->simulated()) << "standing";
    }
    layersUsed.insert(layer);
  }
  EXPECT_GT(layersUsed.size(), 1u) << "figures spread over the enemy layers";
  EXPECT_EQ(game::StickPart::allSticks.size(), 36u);
}

TEST_F(EnemyTest, ARootOnLayer14KeepsItsLimbLayers) {
  Figure f = MakeFigure({0, 0}, game::layers::kEnemyRoot, 3);
  Frames(1);
  for (auto* limb : f.limbs) EXPECT_EQ(limb->object().layer, 3);
  EXPECT_NE(f.limbs[0]->Get<game::StickPart>(), nullptr);
}

// The car and a bullet of the car's gun down a figure alike, and count it once; other tags do nothing.
TEST_F(EnemyTest, TheCarAndTheCarGunsBulletsDownAFigureOnce) {
  struct Case {
    const char* tag;
    bool downs;
  };
  for (Case c : {Case{"CAR", true}, Case{"BULLET_PLAYER", true}, Case{"BULLET", false}, Case{"GROUND", false},
                 Case{"MEAT", false}}) {
    SCOPED_TRACE(c.tag);
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    game::UI* ui = MakeLevelUi();
    Figure f = MakeFigure({0, 0});
    f.enemy->chanceSlowMo = 9;
    Frames(1);
    platform::SceneObject* hitter = Hitter(c.tag, {-3, 1}, {10, 0});
    Run(0.5f);
    EXPECT_EQ(f.enemy->shotDown, c.downs);
    EXPECT_EQ(ui->countShotDown, c.downs ? 1 : 0);
    EXPECT_EQ(f.enemy->IKs->activeSelf(), !c.downs) << "the rig goes off with the downing";
    for (auto* limb : f.limbs) EXPECT_EQ(limb->simulated(), c.downs);
    EXPECT_EQ(f.enemy->collider->enabled(), !c.downs);
    if (!c.downs) continue;
    auto* rootBody = f.root->Get<platform::RigidBody>();
    ASSERT_NE(rootBody, nullptr) << "the root gets a light body";
    EXPECT_FLOAT_EQ(rootBody->mass(), Enemy::kRootMass);
    auto* weld = f.root->Get<platform::FixedJoint>();
    ASSERT_NE(weld, nullptr);
    EXPECT_EQ(weld->connectedBody.get(), f.limbs[0]) << "the root follows the hip";

    // Another pass of the hitter, or a direct second trigger entry, changes nothing.
    hitter->transform().SetPosition(platform::Vec2{-3, 1});
    hitter->Get<platform::RigidBody>()->SetVelocity({10, 0});
    f.enemy->Downing(*hitter->Get<platform::Collider>());
    Run(0.5f);
    EXPECT_EQ(ui->countShotDown, 1) << "counted once";
    EXPECT_EQ(f.root->GetAll<platform::FixedJoint>().size(), 1u);
  }
  rt->LoadSceneNow("Empty");
}

// Over many seeded downings: chanceSlowMo 9 never slows time, 0 slows it on every draw but 0 (nine in
// ten), the default 3 on six in ten.
TEST_F(EnemyTest, SlowMotionStartsWhenTheDrawExceedsChanceSlowMo) {
  constexpr int kDowns = 400;
  struct Case {
    int chance;
    int min, max;  // slow-motion starts expected of kDowns
  };
  for (Case c : {Case{9, 0, 0}, Case{10, 0, 0}, Case{0, 330, 390}, Case{3, 210, 270}}) {
    SCOPED_TRACE(c.chance);
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    MakeLevelUi();
    platform::SceneObject* car = Hitter("CAR", {0, -50}, {0, 0});
    std::vector<Enemy*> enemies;
    for (int i = 0; i < kDowns; ++i) {
      Figure f = MakeFigure({i * 2.0f, 100});
      f.enemy->chanceSlowMo = c.chance;
      enemies.push_back(f.enemy);
    }
    Frames(1);
    platform::Random::Seed(1234);
    int starts = 0;
    for (Enemy* e : enemies) {
      platform::Time::scale = 1;
      e->Downing(*car->Get<platform::Collider>());
      starts += platform::Time::scale < 1;
    }
    platform::Time::scale = 1;
    EXPECT_GE(starts, c.min);
    EXPECT_LE(starts, c.max);
  }
  rt->LoadSceneNow("Empty");
}

TEST_F(EnemyTest, TheDowningScreamsWhenSoundIsOnAndAFlyingZombieNeither) {
  struct FlyingFigure : Enemy {
   protected:
    bool IsFlyMeat() const override { return true; }
  };
  for (bool soundOn : {true, false}) {
    SCOPED_TRACE(soundOn);
    game::SoundsManager::SetEnabled(soundOn);
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    MakeLevelUi();
    Figure f = MakeFigure({0, 0});
    f.enemy->screams = {Clip("scream_a", 1.0f), Clip("scream_b", 1.0f)};
    f.enemy->chanceSlowMo = 9;
    Figure fly = MakeFigure<FlyingFigure>({10, 0});
    fly.enemy->screams = f.enemy->screams;
    Frames(1);
    platform::SceneObject* car = Hitter("CAR", {0, -50}, {0, 0});
    f.enemy->Downing(*car->Get<platform::Collider>());
    fly.enemy->Downing(*car->Get<platform::Collider>());
    auto sources = f.root->FindAllInChildren<platform::SoundSource>();
    ASSERT_EQ(sources.size(), soundOn ? 1u : 0u);
    if (soundOn) {
      EXPECT_TRUE(sources[0]->clip->Name() == "scream_a" || sources[0]->clip->Name() == "scream_b");
      EXPECT_GE(sources[0]->priority, Enemy::kScreamPriorityMin);
      EXPECT_LE(sources[0]->priority, Enemy::kScreamPriorityMax);
    }
    EXPECT_TRUE(fly.enemy->shotDown);
    EXPECT_TRUE(fly.root->FindAllInChildren<platform::SoundSource>().empty())
        << "a flying zombie makes no scream";
    EXPECT_EQ(fly.root->Get<platform::RigidBody>(), nullptr) << "nor gets a root body";
    EXPECT_NE(fly.root->Get<platform::FixedJoint>(), nullptr) << "but follows its hip";
  }
  game::SoundsManager::SetEnabled(true);
  rt->LoadSceneNow("Empty");
}

// With the driver at the origin: a downed figure 100 ahead stays, 100 behind goes off, beyond 300 goes
// off either way; a standing figure never goes off; 80 or less stays.
TEST_F(EnemyTest, DownedFiguresFarBehindTheDriverSwitchOff) {
  struct Case {
    platform::Vec2 at;
    bool downed;
    bool staysOn;
  };
  const Case cases[] = {{{100, 0}, true, true},     {{-100, 0}, true, false}, {{301, 0}, true, false},
                        {{0, 300.5f}, true, false}, {{-79, 0}, true, true},   {{-400, 0}, false, true},
                        {{250, 200}, true, false},  {{250, 100}, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y << (c.downed ? " downed" : " standing"));
    rt->LoadSceneNow("Empty");
    logLines.clear();
    MakeDriver({0, 0});
    Figure f = MakeFigure(c.at);
    Frames(1);
    if (c.downed) f.enemy->Destruction();
    Frames(2);
    EXPECT_EQ(f.root->activeSelf(), c.staysOn);
    EXPECT_EQ(CountLog("NOOOOOOO!!!!!"), c.staysOn ? 0 : 1);
  }
  rt->LoadSceneNow("Empty");
}

// The report's enemies: every figure, the downed ones, those still on.
TEST_F(EnemyTest, TheReportCountsFiguresDownedAndActive) {
  MakeDriver({0, 0});
  Figure a = MakeFigure({10, 0}), b = MakeFigure({-150, 0});
  MakeFigure({20, 0});
  Frames(1);
  a.enemy->Destruction();
  b.enemy->Destruction();
  Frames(2);
  EXPECT_EQ(game::DumpEnemies(), (platform::Json{{"total", 3}, {"downed", 2}, {"active", 2}}));
  EXPECT_FALSE(b.root->activeSelf());
}

// The standing pose is placed by the rig: moving a bone moves its limb, and once IKs is off nothing
// moves the limbs but the physics.
TEST_F(EnemyTest, TheRigPlacesTheLimbsUntilItGoesOff) {
  Figure f = MakeFigure({0, 0});
  Frames(1);
  platform::Transform& bone = *f.enemy->IKs->transform().Child("Bone_Head");
  bone.SetLocalPosition({0.3f, 1.9f, 0});
  bone.SetLocalRotation(20);
  Frames(1);
  EXPECT_NEAR(f.limbs[2]->transform().position().x, 0.3f, 1e-5f);
  EXPECT_NEAR(f.limbs[2]->transform().rotation(), 20, 1e-3f);
  f.enemy->Destruction();
  bone.SetLocalPosition({2, 5, 0});
  Frames(3);
  EXPECT_LT(std::fabs(f.limbs[2]->transform().position().x - 0.3f), 0.2f) << "the rig no longer places it";
}

}  // namespace
}  // namespace test
