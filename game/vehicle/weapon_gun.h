#pragma once
// The car-mounted gun and its bullets.
//
// A weapon object (a child of one of the car's body parts, shown by the car's weapon stage) carries a
// WeaponGun and a trigger area. The gun does not aim: while a collider on a target layer (the enemy
// limb layers 8-11, and 15 and 21) is inside the area, it fires along its own +x axis once per reload
// time. Each shot is a new copy of the bullet template (tag "BULLET_PLAYER", a BulletPlayer on it),
// made and destroyed per shot: it switches itself off 0.8 s after the shot or once it is more than
// 28 m from the car, fades out over 34 frames and is destroyed 1 s later.

#include "platform/audio/clip_catalog.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/physics/body.h"
#include "platform/render/animator.h"

namespace platform {
class Collider;
}

namespace game {

class WeaponGun : public platform::Behaviour {
 public:
  /// The bullet template: a rigid body, box and circle colliders, a sprite renderer, a trail, a particle
  /// emitter among its children, a BulletPlayer; tag "BULLET_PLAYER".
  platform::Ref<platform::SceneObject> bullet;
  /// Seconds between shots.
  float rateOfFire = 1;
  /// The muzzle: bullets appear at its world position, with the gun's own world rotation.
  platform::Ref<platform::SceneObject> spawnPoint;
  /// The muzzle flash; its state "Splash" plays once per shot.
  platform::Ref<platform::Animator> animatorFlash;
  platform::ClipRef shot;

  /// Seconds until the gun may fire again (it fires once this is below 0); no lower bound.
  float timeRate = 0;
  /// The body of the weapon object's parent (the car part it is mounted on), found on first activation.
  platform::Ref<platform::RigidBody> bodyCar;

  /// The push along the bullet's axis at time scale 1 (divided by the time scale).
  static constexpr float kImpulse = 180;
  /// Longest random wait of one shot attempt, in game seconds.
  static constexpr float kMaxAttemptDelay = 0.1f;
  /// A bullet switches itself off this long after its shot.
  static constexpr float kBulletLife = 0.8f;

  /// Whether a collider on this layer makes the gun fire.
  static bool IsTarget(int layer);

  /// One shot attempt: waits 0..0.1 s of game time, then fires if the gun is reloaded.
  platform::Routine Fire();
  /// Switches the bullet off 0.8 s of game time later, unless it is gone by then.
  platform::Routine DelayDestroyer(platform::Ref<platform::SceneObject> go);

  /// Shots fired since first activation.
  int shotsFired() const { return shotsFired_; }

  void OnBegin() override;
  void OnFrame() override;
  void OnTriggerStay(platform::Collider& other) override;

 private:
  int shotsFired_ = 0;
};

class BulletPlayer : public platform::Behaviour {
 public:
  /// The player's car root, whose position the bullets measure their distance from; the car sets it
  /// on its first activation.
  static inline platform::Ref<platform::SceneObject> car;

  /// Farther than this from the car, a bullet switches itself off.
  static constexpr float kMaxDistance = 28;
  /// The fade takes off this much alpha per frame (34 frames from 1 to about 0.01).
  static constexpr float kFadeStep = 0.03f;
  /// The trail's time is shortened by this much per fade frame.
  static constexpr float kTrailShortening = 0.001f;
  /// Seconds of game time from the end of the fade to the bullet's destruction.
  static constexpr float kDestroyDelay = 1;

  /// Switches the bullet's box and circle colliders off and starts the fade. Only the first call does
  /// anything: the far test asks every frame, and the 0.8 s timer asks again.
  void Disable();
  /// Stops the first particle emitter on the bullet or its children, fades the sprite's alpha from 1
  /// by 0.03 a frame while it is above 0 (shortening the trail), waits 1 s and destroys the bullet.
  platform::Routine SmoothFade();

  bool disabled() const { return disabled_; }

  void OnFrame() override;

 private:
  bool disabled_ = false;
};

}  // namespace game
