/*
 * Fires the car's gun at targets inside its trigger area and retires the bullets. Each trigger
 * callback starts its own delayed attempt, and the shared reload timer decides which one becomes a
 * shot. A bullet is ended by the gun's timer or by its own distance test; both go through Disable,
 * which starts the fade that destroys it.
 */
#include "game/vehicle/weapon_gun.h"

#include <cmath>

#include "game/audio/sounds_manager.h"
#include "game/common/types.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"
#include "platform/render/particles.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/trail.h"

namespace game {

using platform::Ref;
using platform::SceneObject;

// ---- WeaponGun

bool WeaponGun::IsTarget(int layer) {
  return (layer >= layers::kEnemyLimbsFirst && layer <= layers::kEnemyLimbsLast) ||
         layer == layers::kGunTargetA || layer == layers::kGunTargetB;
}

void WeaponGun::OnBegin() {
  // The gun starts unloaded, so one full reload time passes before the first shot.
  timeRate = rateOfFire;
  SceneObject* parent = object().parent();
  bodyCar = Ref<platform::RigidBody>(parent ? parent->Get<platform::RigidBody>() : nullptr);
}

void WeaponGun::OnFrame() { timeRate -= platform::Time::delta; }

void WeaponGun::OnTriggerStay(platform::Collider& other) {
  if (IsTarget(other.object().layer)) StartRoutine(Fire());
}

platform::Routine WeaponGun::Fire() {
  co_await platform::Wait::Seconds(platform::Random::Range(0.0f, kMaxAttemptDelay));
  // Checked after the wait because several attempts may be waiting at once: the first to pass
  // resets the timer and the others end here.
  if (!(timeRate < 0) || !bullet || !spawnPoint) co_return;

  SceneObject* copy =
      platform::Instantiate(*bullet, spawnPoint->transform().position(), transform().rotation());
  if (auto* body = copy->Get<platform::RigidBody>()) {
    const float carSpeedX = bodyCar ? bodyCar->velocity().x : 0.0f;
    // At time scale 0.5 the push is 360 instead of 180. The car's horizontal speed is added
    // undivided.
    body->ApplyImpulse(copy->transform().right() * (kImpulse / platform::Time::scale) +
                       platform::Vec2{carSpeedX, 0});
  }
  timeRate = rateOfFire;
  ++shotsFired_;
  StartRoutine(DelayDestroyer(Ref<SceneObject>(copy)));
  if (animatorFlash) animatorFlash->Play("Splash");
  if (SoundsManager::enabled())
    if (platform::SoundSource* source = SoundsManager::CreateSound3D(transform(), shot, false))
      source->volume = 0.85f;
}

platform::Routine WeaponGun::DelayDestroyer(Ref<SceneObject> go) {
  co_await platform::Wait::Seconds(kBulletLife);
  // The bullet may have flown too far and been destroyed already.
  if (!go) co_return;
  if (auto* b = go->Get<BulletPlayer>()) b->Disable();
}

// ---- BulletPlayer

void BulletPlayer::OnFrame() {
  if (!car) return;
  const platform::Vec3 a = car->transform().position(), b = transform().position();
  // Depth is ignored: only x and y count.
  if (std::hypot(a.x - b.x, a.y - b.y) > kMaxDistance) Disable();
}

void BulletPlayer::Disable() {
  if (disabled_) return;
  // Set before the fade starts, so a second call cannot start another one.
  disabled_ = true;
  if (auto* box = Get<platform::BoxCollider>()) box->SetEnabled(false);
  if (auto* circle = Get<platform::CircleCollider>()) circle->SetEnabled(false);
  StartRoutine(SmoothFade());
}

platform::Routine BulletPlayer::SmoothFade() {
  if (auto* emitter = object().FindInChildren<platform::ParticleEmitter>()) emitter->Stop();
  auto* trail = object().FindInChildren<platform::Trail>();
  auto* sprite = Get<platform::SpriteRenderer>();
  // The components are held through handles because they may vanish between frames; each pass
  // looks them up again.
  const Ref<platform::Trail> trailRef(trail);
  const Ref<platform::SpriteRenderer> spriteRef(sprite);
  float a = 1;
  // The body runs before the first subtraction, so the first frame still shows full alpha.
  do {
    if (platform::Trail* t = trailRef.get()) t->time -= kTrailShortening;
    if (platform::SpriteRenderer* s = spriteRef.get()) s->color.a = a;
    co_await platform::Wait::NextFrame();
    a -= kFadeStep;
  } while (a > 0);
  co_await platform::Wait::Seconds(kDestroyDelay);
  platform::Destroy(&object());
}

}  // namespace game
