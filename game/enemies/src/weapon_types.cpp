/*
 * Describes the shooting side of the game to the type registry and counts its live objects for the
 * run report. Each registration names a base type and pairs field names with members. References
 * that the code fills in at run time, such as a trooper's player or a bullet's gun, are not listed
 * as fields.
 */
#include "game/enemies/weapon_types.h"

#include "game/enemies/bullet.h"
#include "game/enemies/enemy_types.h"
#include "game/enemies/fly_meat.h"
#include "game/enemies/gun.h"
#include "game/enemies/trooper.h"
#include "platform/core/runtime.h"
#include "platform/curve/curve_codec.h"

namespace game {

using platform::TypeBuilder;

void RegisterWeaponTypes() {
  // Enemy has to be known before the types below name it as their base.
  RegisterEnemyTypes();
  auto& reg = platform::TypeRegistry::Get();
  reg.Register<EnemyFlyMeat, Enemy>("EnemyFlyMeat", [](TypeBuilder<EnemyFlyMeat>& t) {
    t.Field("animator", &EnemyFlyMeat::animator);
    t.Field("flyScreams", &EnemyFlyMeat::flyScreams);
    t.Field("deactive", &EnemyFlyMeat::deactive);
  });
  reg.Register<AreaSpawnFlyMeat, platform::Behaviour>(
      "AreaSpawnFlyMeat", [](TypeBuilder<AreaSpawnFlyMeat>& t) {
        t.Field("enemyFlyMeat", &AreaSpawnFlyMeat::enemyFlyMeat);
        t.Field("stayInto", &AreaSpawnFlyMeat::stayInto);
        t.Field("timer", &AreaSpawnFlyMeat::timer);
      });
  // The shared trooper fields are registered here once, ahead of the two concrete kinds that use
  // this type as their base.
  reg.Register<TrooperBase, Enemy>("TrooperBase", [](TypeBuilder<TrooperBase>& t) {
    t.Field("gun", &TrooperBase::gun);
    t.Field("rateOfFire", &TrooperBase::rateOfFire);
    t.Field("shots", &TrooperBase::shots);
    t.Field("timerFire", &TrooperBase::timerFire);
  });
  // Neither concrete trooper declares fields of its own, so no builder is passed.
  reg.Register<EnemyTrooper, TrooperBase>("EnemyTrooper");
  reg.Register<EnemyTrooperOnCar, TrooperBase>("EnemyTrooperOnCar");
  reg.Register<Gun, platform::Behaviour>("Gun", [](TypeBuilder<Gun>& t) {
    t.Field("bullet", &Gun::bullet);
    t.Field("bulletSpeed", &Gun::bulletSpeed);
    t.Field("spawnPoint", &Gun::spawnPoint);
    t.Field("curveOffsetRotation", &Gun::curveOffsetRotation);
    t.Field("splashes", &Gun::splashes);
    t.Field("splashRender", &Gun::splashRender);
    t.Field("splashAnimator", &Gun::splashAnimator);
  });
  reg.Register<Bullet, platform::Behaviour>("Bullet", [](TypeBuilder<Bullet>& t) {
    t.Field("sparkMetall", &Bullet::sparkMetall);
    t.Field("sparkStickman", &Bullet::sparkStickman);
    t.Field("sparkGround", &Bullet::sparkGround);
    t.Field("metalKicks", &Bullet::metalKicks);
    t.Field("damage", &Bullet::damage);
  });
}

platform::Json DumpShooting() {
  int flying = 0;
  // Bullets are counted by a walk over the scene on each call, whereas the other two numbers are
  // read from class-wide counters that EnemyFlyMeat keeps. A bullet that has stopped at a hit is
  // left out.
  for (Bullet* b : platform::FindAll<Bullet>())
    if (!b->stopped()) ++flying;
  return {{"zombiesAlive", EnemyFlyMeat::countFlyMeat},
          {"screams", EnemyFlyMeat::countScrems},
          {"bulletsActive", flying}};
}

}  // namespace game
