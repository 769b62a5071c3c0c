#pragma once
// Troopers, guns, bullets and flying zombies on the real runtime: the world fixture (a Box2D world, the
// silent sound service and a sound manager, the test content for scene loads) with the game's own
// templates from content/ and the generated art and sound, and the shipped layer collision matrix.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "game/enemies/bullet.h"
#include "game/enemies/enemy.h"
#include "game/enemies/fly_meat.h"
#include "game/enemies/gun.h"
#include "game/enemies/player.h"
#include "game/enemies/trooper.h"
#include "game/enemies/weapon_types.h"
#include "game/level/level_types.h"
#include "platform/audio/clip_catalog.h"
#include "platform/render/sprite.h"
#include "tests/game/world/world_fixture.h"

namespace test {

class ShootingTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    game::RegisterLevelTypes();
    game::RegisterWeaponTypes();
    ASSERT_TRUE(sprites.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art"))
        << "generated art missing";
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(std::filesystem::path(SCRAPDRIVE_GENERATED_DIR) / "sound");
    shipped = std::make_unique<platform::ContentLibrary>(std::string(SCRAPDRIVE_SOURCE_DIR) + "/content");
    physics.SetSettings(platform::ParsePhysicsSettings(shipped->project().physics));
  }
  void TearDown() override {
    // Scene objects go first: they hold references into the shipped templates.
    rt.reset();
    shipped.reset();
    WorldTest::TearDown();
  }

  const platform::SceneObject& Template(const std::string& name) { return shipped->Template(name); }

  /// The shipped pool, placed in the scene (it makes its copies on its first activation).
  game::PoolObjects* PlacePool() {
    platform::SceneObject* pool =
        platform::Instantiate(Template("PoolObjects"), platform::Vec3{0, -50, 0}, 0);
    return pool->Get<game::PoolObjects>();
  }

  /// A bare driver: an object carrying a Player, out of the physics.
  game::Player* PlaceDriver(platform::Vec2 at) {
    return MakeObject("Driver", {at.x, at.y, 0})->Add<game::Player>();
  }

  /// A gun object at `at`, turned by `angle`, mirrored by `scaleX`, firing the shipped bullet.
  game::Gun* MakeGun(platform::Vec2 at, float angle = 0, float scaleX = 1) {
    platform::SceneObject* o = MakeObject("Gun", {at.x, at.y, 0});
    o->transform().SetLocalRotation(angle);
    o->transform().SetLocalScale({scaleX, 1, 1});
    auto* gun = o->Add<game::Gun>();
    gun->bullet =
        platform::Ref<platform::SceneObject>(const_cast<platform::SceneObject*>(&Template("Bullet")));
    gun->spawnPoint = platform::Ref<platform::SceneObject>(o);
    return gun;
  }

  /// A static box at `at` with this tag and layer (the thing a bullet hits).
  platform::SceneObject* Target(platform::Vec2 at, const std::string& tag, int layer,
                                platform::Vec2 size = {0.6f, 4}) {
    platform::SceneObject* o = MakeObject("Target", {at.x, at.y, 0});
    o->tag = tag;
    o->layer = layer;
    o->Add<platform::BoxCollider>()->SetSize(size);
    return o;
  }

  /// Every live bullet of the scene, active or not.
  std::vector<game::Bullet*> LiveBullets() {
    std::vector<game::Bullet*> out;
    rt->scene().Visit(true, [&](platform::SceneObject& o) {
      if (auto* b = o.Get<game::Bullet>(); b && o.activeSelf()) out.push_back(b);
      return true;
    });
    return out;
  }

  /// Objects of the scene named `name` (copies are "<template>(Clone)").
  int CountNamed(const std::string& name) {
    int n = 0;
    rt->scene().Visit(true, [&](platform::SceneObject& o) {
      n += o.name == name;
      return true;
    });
    return n;
  }

  platform::SpriteCatalog sprites;
  std::unique_ptr<platform::ContentLibrary> shipped;
};

}  // namespace test
