#pragma once
// The driver of the player's car: a figure seated in the car with a health count. Its limbs carry
// PlayerStickPart (game/world/limbs.h), which turns hard knocks into Damage(1); when health first
// reaches 0 the level ends with "You have died". The driver is also the point enemies measure their
// distance from.
//
// The driver is a child of the car's root and its limbs are children of the driver, so no limb is a
// part of the car (a collider belongs to the car when its object's parent carries the Car). The limbs
// are on a layer of their own that does not meet the car's layers 12 and 13.

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/render/animator.h"

namespace game {

class Player : public platform::Behaviour {
 public:
  /// Full health.
  std::int32_t healthPoint = 100;
  /// Health left, set to healthPoint at first activation; may go below 0.
  std::int32_t currentHealthPoint = 0;
  /// Cleared once, when health first reaches 0 or less.
  bool isLive = true;
  /// Enemy bullets that struck one of the driver's limbs.
  int bulletHits = 0;
  /// Designer values no behaviour reads.
  platform::Ref<platform::SceneObject> gun;
  float rateOfFire = 1.5f;
  float timerFire = 0;
  /// The driver's animator, looked up at first activation (none: the driver sits still).
  platform::Ref<platform::Animator> animator;

  /// The driver of the level, published at first activation.
  static inline platform::Ref<Player> inst;

  /// Lowers the health by dmg (saturating at the int range); the first time it reaches 0 or less, the
  /// level ends through UI::GameOver(). Nothing once the car has reached the finish or the result
  /// shows (UI::driverSafe).
  void Damage(std::int32_t dmg);
  /// The world position of inst; (0, 0, 0) when there is no driver.
  static platform::Vec3 GetPos();

  void OnBegin() override;
  /// Diagnostic only: logs what the driver touched.
  void OnContactBegin(const platform::Collision& collision) override;
};

}  // namespace game
