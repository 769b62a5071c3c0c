/*
 * Aims a trooper's gun at the driver and fires it periodically. Arm prepares the timer, the driver
 * and the gun's link to its trooper; OnFrame then turns the gun before calling Gun::Fire, which
 * takes the shot's direction from that rotation.
 */
#include "game/enemies/trooper.h"

#include "game/audio/sounds_manager.h"
#include "game/enemies/gun.h"
#include "game/enemies/player.h"
#include "game/pool/pool_objects.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace game {

TrooperBase::TrooperBase() {
  healthPoint = 50;
  speed = 1;
  chanceSlowMo = 3;
}

float TrooperBase::AimAngle(platform::Vec2 gunPosition, platform::Vec2 aimPoint) {
  // A gun at (100, 0) and an aim point at (90, -10) give the difference (10, 10), so the angle is
  // 45 degrees.
  return platform::SignedAngle(gunPosition, gunPosition - aimPoint);
}

void TrooperBase::Arm() {
  // The random start keeps troopers that begin together from firing in step. With a period of 1.5
  // and a start of 0.9, the first shot comes after about 0.6 s.
  timerFire = platform::Random::Range(0.0f, rateOfFire);
  player = platform::Ref<Player>(platform::FindFirst<Player>());
  if (gun)
    if (auto* g = gun->Get<Gun>()) g->enemy = platform::Ref<Enemy>(this);
}

void TrooperBase::OnFrame() {
  // The timer also runs while the gun or the driver is missing, and stops growing once it has
  // passed the period.
  if (timerFire <= rateOfFire) timerFire += platform::Time::delta;
  if (!gun || !player) return;
  const platform::Vec3 driver = player->transform().position();
  const platform::Vec2 aim{driver.x, driver.y + kAimAbove};
  const platform::Vec3 g = gun->transform().position();
  float angle = AimAngle({g.x, g.y}, aim);
  // A downed EnemyTrooper needs this half turn because Gun::Fire then no longer applies the
  // mirrored scale.
  if (TurnsAround()) angle += 180;
  gun->transform().SetRotation(angle);
  if (timerFire <= rateOfFire) return;
  if (auto* weapon = gun->Get<Gun>()) weapon->Fire();
  if (!shots.empty()) SoundsManager::CreateSound3D(transform(), CommonUtils::GetRandomItem(shots), false);
  timerFire = 0;
}

void EnemyTrooper::OnBegin() {
  Enemy::OnBegin();
  Arm();
}

void EnemyTrooperOnCar::OnBegin() { Arm(); }

bool EnemyTrooperOnCar::TurnsAround() const { return transform().position().x > 0; }

}  // namespace game
