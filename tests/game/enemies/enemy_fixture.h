#pragma once
// Enemy figures and the driver on the real runtime (the destructible world's fixture): a small figure
// built in code as the figure generator lays one out (a root with its trigger area and Enemy, the pose
// rig IKs, limbs on revolute joints, out of the simulation), a driver with limbs, the level's UI
// (counts and result) and a slow-motion manager.

#include <memory>
#include <string>
#include <vector>

#include "game/enemies/enemy.h"
#include "game/enemies/player.h"
#include "game/enemies/pose_bone.h"
#include "game/level/level_types.h"
#include "game/level/slow_mo_manager.h"
#include "game/level/ui.h"
#include "game/world/limbs.h"
#include "platform/physics/joint.h"
#include "platform/ui/widgets.h"
#include "tests/game/world/world_fixture.h"

namespace test {

class EnemyTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    game::RegisterLevelTypes();
  }

  /// The level's UI with the headline and the result panel, and the slow-motion manager.
  game::UI* MakeLevelUi() {
    platform::SceneObject* canvas = MakeObject("Canvas");
    canvas->Add<platform::Canvas>();
    canvas->Add<platform::RectTransform>();
    auto* ui = canvas->Add<game::UI>();
    platform::SceneObject* result = canvas->CreateChild("Result");
    result->Add<platform::RectTransform>();
    ui->p_LevelComplete = result;
    platform::SceneObject* message = result->CreateChild("Message");
    message->Add<platform::RectTransform>();
    ui->txtMessage = message->Add<platform::Text>();
    MakeObject("SlowMo")->Add<game::SlowMoManager>();
    return ui;
  }

  struct Figure {
    game::Enemy* enemy = nullptr;
    platform::SceneObject* root = nullptr;
    std::vector<platform::RigidBody*> limbs;  // Hip, Torso, Head
  };
  /// A standing figure at `at` (its feet): a trigger area 1 x 2 on the root, IKs with a PoseBone per
  /// limb, and three limbs (Hip, Torso, Head) without gravity, joined by revolute joints. E is Enemy or
  /// a test subclass.
  template <class E = game::Enemy>
  Figure MakeFigure(platform::Vec2 at, int rootLayer = 0, int limbLayer = 3) {
    auto root = std::make_unique<platform::SceneObject>("Zombie");
    root->layer = rootLayer;
    root->transform().SetLocalPosition({at.x, at.y, 0});
    auto* trigger = root->Add<platform::BoxCollider>();
    trigger->SetTrigger(true);
    trigger->SetSize({1, 2});
    trigger->SetOffset({0, 1});
    auto* enemy = root->Add<E>();
    platform::SceneObject* iks = root->CreateChild("IKs");
    Figure f;
    const char* names[] = {"Hip", "Torso", "Head"};
    const float heights[] = {0.9f, 1.35f, 1.8f};
    platform::RigidBody* previous = nullptr;
    for (int i = 0; i < 3; ++i) {
      platform::SceneObject* limb = root->CreateChild(names[i]);
      limb->tag = "MEAT";
      limb->layer = limbLayer;
      limb->transform().SetLocalPosition({0, heights[i], 0});
      auto* body = limb->Add<platform::RigidBody>();
      body->SetMass(0.5f);
      body->SetGravityScale(0);
      body->SetSimulated(false);
      limb->Add<platform::BoxCollider>()->SetSize({0.4f, 0.4f});
      if (previous) {
        auto* joint = limb->Add<platform::RevoluteJoint>();
        joint->SetConnectedBody(platform::Ref<platform::RigidBody>(previous));
        joint->SetAnchor({0, -0.22f});
        joint->SetUseLimits(true);
        joint->SetLimits({-30, 30});
      }
      platform::SceneObject* bone = iks->CreateChild(std::string("Bone_") + names[i]);
      bone->transform().SetLocalPosition({0, heights[i], 0});
      bone->Add<game::PoseBone>()->bone = limb;
      enemy->rb2ds.emplace_back(body);
      enemy->colliders.emplace_back(limb->Get<platform::Collider>());
      f.limbs.push_back(body);
      previous = body;
    }
    enemy->IKs = iks;
    f.enemy = enemy;
    f.root = rt->AddToScene(std::move(root));
    return f;
  }

  /// A body tagged `tag` without gravity at `at`, moving at `velocity`, with a 0.3 box.
  platform::SceneObject* Hitter(const std::string& tag, platform::Vec2 at, platform::Vec2 velocity,
                                int layer = 0, float mass = 2) {
    auto o = std::make_unique<platform::SceneObject>("Hitter");
    o->tag = tag;
    o->layer = layer;
    o->transform().SetLocalPosition({at.x, at.y, 0});
    auto* body = o->Add<platform::RigidBody>();
    body->SetGravityScale(0);
    body->SetMass(mass);
    o->Add<platform::BoxCollider>()->SetSize({0.3f, 0.3f});
    platform::SceneObject* placed = rt->AddToScene(std::move(o));
    body->SetVelocity(velocity);
    return placed;
  }

  /// The driver: a Player at `at` with one limb (a 0.4 box with a PlayerStickPart, no gravity) on the
  /// driver's layer.
  game::Player* MakeDriver(platform::Vec2 at, int health = 100) {
    platform::SceneObject* root = MakeObject("Driver", {at.x, at.y, 0});
    auto* player = root->Add<game::Player>();
    player->healthPoint = health;
    platform::SceneObject* limb = root->CreateChild("Head");
    limb->tag = "DRIVER";
    limb->layer = 17;
    auto* body = limb->Add<platform::RigidBody>();
    body->SetGravityScale(0);
    body->SetMass(0.5f);
    limb->Add<platform::BoxCollider>()->SetSize({0.4f, 0.4f});
    limb->Add<game::PlayerStickPart>();
    return player;
  }
};

}  // namespace test
