#pragma once
// The troopers' gun. Fire takes a bullet from the object pool at the muzzle, turns it by the gun's
// rotation plus a random spread that narrows with the distance to the driver, pushes it off (through
// the gun's mirrored scale while the trooper stands) and shows a muzzle splash.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/curve/curve.h"
#include "platform/render/animator.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"

namespace game {

class Enemy;
class Player;

class Gun : public platform::Behaviour {
 public:
  /// The bullet template (a rigid body, a Bullet, tag "BULLET"; served by the pool).
  platform::Ref<platform::SceneObject> bullet;
  /// Magnitude of the force that pushes a bullet off during one physics step.
  float bulletSpeed = 100;
  /// The muzzle: bullets appear at its world position.
  platform::Ref<platform::SceneObject> spawnPoint;
  /// Distance gun to driver (units) to one end of the spread in degrees; the other end is 5.
  platform::Curve curveOffsetRotation;
  /// Muzzle splash pictures; one is drawn per shot.
  std::vector<platform::SpriteRef> splashes;
  /// Shows the splash; off from the first activation until the first shot.
  platform::Ref<platform::SpriteRenderer> splashRender;
  /// Plays the state "Splash" per shot.
  platform::Ref<platform::Animator> splashAnimator;
  /// The trooper carrying the gun (set by the trooper on its first activation).
  platform::Ref<Enemy> enemy;
  /// The driver, found on first activation.
  platform::Ref<Player> player;

  void OnBegin() override;

  /// Fires one bullet (see the header comment). Without a bullet template or a live pool nothing flies,
  /// but the splash still shows.
  void Fire();
  /// A random picture of `splashes` in the splash renderer, and the animator's state "Splash".
  void StartSplash();

  /// The pool's lifetime for a bullet (a bullet ends itself sooner).
  static constexpr float kBulletPoolLifetime = 5.8f;
  /// The far end of the spread, degrees.
  static constexpr float kSpreadEnd = 5.0f;
};

}  // namespace game
