#pragma once
// Registration of the flying zombies, troopers, guns and bullets, and their lines of the run report.

#include "platform/core/types.h"

namespace game {

/// Registers EnemyFlyMeat, AreaSpawnFlyMeat, EnemyTrooper, EnemyTrooperOnCar, Gun and Bullet (and,
/// first, the enemy types they build on). Safe to call more than once.
void RegisterWeaponTypes();

/// {"zombiesAlive": EnemyFlyMeat::countFlyMeat, "screams": EnemyFlyMeat::countScrems,
///  "bulletsActive": trooper bullets in the scene that have not stopped at a hit yet}.
platform::Json DumpShooting();

}  // namespace game
