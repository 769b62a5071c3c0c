/*
 * Fires a trooper's weapon: a shot comes from the bullet pool, is turned by the gun's own angle
 * plus a random spread, pushed along that line and linked back to the gun, after which the muzzle
 * splash plays. OnBegin has to run first, because it finds the player whose distance sets the
 * spread. The gun's rotation must be set before Fire, which reads it from the transform.
 */
#include "game/enemies/gun.h"

#include <cmath>

#include "game/enemies/bullet.h"
#include "game/enemies/enemy.h"
#include "game/enemies/player.h"
#include "game/pool/pool_objects.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"

namespace game {

void Gun::OnBegin() {
  player = platform::Ref<Player>(platform::FindFirst<Player>());
  if (splashRender) splashRender->SetEnabled(false);
}

void Gun::Fire() {
  const platform::Vec3 at = transform().position();
  float dist = 0;
  if (player) {
    const platform::Vec3 driver = player->transform().position();
    dist = std::hypot(driver.x - at.x, driver.y - at.y);
  }
  const float z = transform().rotation();
  const float bound = curveOffsetRotation.Evaluate(dist);
  // The curve's value may lie on either side of kSpreadEnd, so fmin and fmax put the range in
  // order. Without a player the curve is read at distance 0.
  const float offset = platform::Random::Range(std::fmin(bound, kSpreadEnd), std::fmax(bound, kSpreadEnd));

  platform::SceneObject* shot = nullptr;
  if (bullet) {
    const platform::Vec3 muzzle = spawnPoint ? spawnPoint->transform().position() : at;
    shot = PoolObjects::Spawn(*bullet, muzzle, kBulletPoolLifetime);
  }
  if (shot) {
    const float angle = z + offset;
    shot->transform().SetRotation(angle);
    const float radians = angle * platform::kDegToRad;
    const platform::Vec2 right{std::cos(radians), std::sin(radians)};
    // Slow motion scales the fixed step along with the time scale, and a force acts for one step.
    // At scale 0.125 the push is eight times larger over a step an eighth as long, so the bullet
    // starts at the same speed.
    const float push = bulletSpeed / platform::Time::scale;
    platform::Vec2 force = right * push;
    if (!(enemy && enemy->shotDown)) {
      // A standing trooper's gun is mirrored with the figure: its bullets fly along its own scale.
      const platform::Vec3 scale = transform().lossyScale();
      shot->transform().SetLocalScale(scale);
      // With a world scale x of -1 and an angle of 0 the force points along -x, although the
      // rotation still says +x.
      force = right * (scale.x * push);
    }
    if (auto* body = shot->Get<platform::RigidBody>()) body->ApplyForce(force, platform::ForceMode::Force);
    if (auto* b = shot->Get<Bullet>()) b->gun = platform::Ref<platform::SceneObject>(&object());
  }
  StartSplash();
}

void Gun::StartSplash() {
  if (splashRender) {
    if (!splashes.empty()) splashRender->sprite = CommonUtils::GetRandomItem(splashes);
    // The splash's animation fades it out again; the renderer stays on from the first shot.
    splashRender->SetEnabled(true);
  }
  if (splashAnimator) splashAnimator->Play("Splash");
}

}  // namespace game
