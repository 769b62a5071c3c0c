/*
 * Makes the enemy-side components known to the type registry and supplies two pieces of the run
 * report. Registration ties name strings to members, so a renamed member needs its string kept in
 * step by hand. The dumps keep no state of their own: one walks the current scene and counts, the
 * other reads the driver published in Player::inst.
 */
#include "game/enemies/enemy_types.h"

#include "game/enemies/enemy.h"
#include "game/enemies/player.h"
#include "game/enemies/pose_bone.h"
#include "game/world/limbs.h"
#include "platform/audio/clip_catalog.h"
#include "platform/core/runtime.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"

namespace game {

using platform::TypeBuilder;

void RegisterEnemyTypes() {
  platform::RegisterPhysicsTypes();
  platform::RegisterRenderTypes();
  auto& reg = platform::TypeRegistry::Get();
  reg.Register<Enemy, platform::Behaviour>("Enemy", [](TypeBuilder<Enemy>& t) {
    t.Field("colliders", &Enemy::colliders);
    t.Field("rb2ds", &Enemy::rb2ds);
    t.Field("IKs", &Enemy::IKs);
    t.Field("screams", &Enemy::screams);
    t.Field("chanceSlowMo", &Enemy::chanceSlowMo);
    t.Field("bloods", &Enemy::bloods);
    t.Field("shotDown", &Enemy::shotDown);
    t.Field("hip", &Enemy::hip);
    t.Field("collider", &Enemy::collider);
    t.Field("healthPoint", &Enemy::healthPoint);
    t.Field("speed", &Enemy::speed);
    t.Operation("Destruction", &Enemy::Destruction);
  });
  reg.Register<Player, platform::Behaviour>("Player", [](TypeBuilder<Player>& t) {
    t.Field("healthPoint", &Player::healthPoint);
    t.Field("currentHealthPoint", &Player::currentHealthPoint);
    t.Field("isLive", &Player::isLive);
    t.Field("gun", &Player::gun);
    t.Field("rateOfFire", &Player::rateOfFire);
    t.Field("timerFire", &Player::timerFire);
    t.Operation("Damage", &Player::Damage);
  });
  reg.Register<PoseBone, platform::Behaviour>(
      "PoseBone", [](TypeBuilder<PoseBone>& t) { t.Field("bone", &PoseBone::bone); });
  reg.Register<StickPart, platform::Behaviour>("StickPart", [](TypeBuilder<StickPart>& t) {
    t.Field("enemy", &StickPart::enemy);
    t.Field("countContact", &StickPart::countContact);
    t.Field("countBloods", &StickPart::countBloods);
  });
  // Registered by name alone, with no builder, so no field or operation of it is exposed here.
  reg.Register<PlayerStickPart, platform::Behaviour>("PlayerStickPart");
}

// With no current runtime the walk is skipped and the result is an object of three zeros, not null
// as in DumpDriver.
platform::Json DumpEnemies() {
  int total = 0, downed = 0, active = 0;
  if (platform::Runtime* rt = platform::Runtime::Current())
    rt->scene().Visit(true, [&](platform::SceneObject& o) {
      for (const Enemy* e : o.GetAll<Enemy>()) {
        ++total;
        // The counts overlap: three enemies on active objects, one of them downed, give total 3,
        // downed 1, active 3.
        downed += e->shotDown;
        active += o.activeInHierarchy();
      }
      return true;
    });
  return {{"total", total}, {"downed", downed}, {"active", active}};
}

platform::Json DumpDriver() {
  const Player* driver = Player::inst.get();
  if (!driver) return nullptr;
  // AddDriver in the level report looks these keys up by name, so a rename must be made in both
  // places.
  return {{"driverHealth", driver->currentHealthPoint},
          {"driverDead", !driver->isLive},
          {"bulletHits", driver->bulletHits}};
}

}  // namespace game
