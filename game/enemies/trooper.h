#pragma once
// Troopers: ragdoll enemies with a gun that shoot at the driver. Every frame a trooper turns its gun
// towards a point 1.3 above the driver and fires every `rateOfFire` seconds, standing or downed (its
// ragdoll keeps shooting until it is switched off). EnemyTrooper stands in the level and runs the
// general enemy set-up; EnemyTrooperOnCar rides on something that moves (an enemy vehicle) and skips
// that set-up, so its limbs keep the layers and the collider the scene gives them.
//
// Placing troopers. The gun's angle is measured from the gun's position vector (the line from the world
// origin to the gun), not from the world x axis:
//   angle = SignedAngle(G, G - T), G the gun's world position, T the aim point above the driver.
// That is the true bearing from the driver to the gun only while G itself points along +x, so troopers
// aim true where their gun stands far out along +x with a small |y| (|y| a few percent of x). A
// standing trooper faces the car coming from the left: its figure is mirrored (gun world scale x -1),
// and the gun, turned to the bearing from the driver, shoots back along it. Near the origin, at a large
// |y| or at negative x the bearing is off by the angle of G and the shots miss; the map placer keeps
// the levels' troopers in the first case.

#include <vector>

#include "game/enemies/enemy.h"
#include "platform/audio/clip_catalog.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace game {

class Gun;
class Player;

/// What both kinds of trooper share: the gun, its period, the shot sounds, aiming and firing.
class TrooperBase : public Enemy {
 public:
  TrooperBase();

  /// The gun's object; it carries a Gun.
  platform::Ref<platform::SceneObject> gun;
  /// Seconds between shots.
  float rateOfFire = 1.5f;
  /// Shot sounds; one is drawn per shot.
  std::vector<platform::ClipRef> shots;
  /// The driver, found on first activation.
  platform::Ref<Player> player;
  /// Time since the last shot; starts at a random point of the period.
  float timerFire = 0;

  /// Aims the gun and fires when the period is up (see the header comment).
  void OnFrame() override;

  /// The gun's angle for a gun at `gunPosition` aiming at `aimPoint`, degrees in (-180, 180]: the
  /// signed angle from the gun's position vector to gun - aim point.
  static float AimAngle(platform::Vec2 gunPosition, platform::Vec2 aimPoint);

  /// The aim point is this far above the driver.
  static constexpr float kAimAbove = 1.3f;

 protected:
  /// The trooper's own start: timer, driver, and the gun's link back to the trooper.
  void Arm();
  /// Whether this frame's angle turns by 180 degrees.
  virtual bool TurnsAround() const = 0;
};

/// A trooper standing in the level. Downed, it turns its aim by 180 degrees.
class EnemyTrooper : public TrooperBase {
 public:
  /// The general enemy set-up, then the trooper's own.
  void OnBegin() override;

 protected:
  bool TurnsAround() const override { return shotDown; }
};

/// A trooper riding on something that moves. Right of the world origin (x > 0) it turns its aim by 180.
class EnemyTrooperOnCar : public TrooperBase {
 public:
  /// Only the trooper's own start; the general enemy set-up does not run.
  void OnBegin() override;

 protected:
  bool TurnsAround() const override;
};

}  // namespace game
