#pragma once
// Classes whose behaviour comes later but whose class-wide car reference the car fills in now.

#include "platform/core/handle.h"
#include "platform/core/object.h"

namespace game {

class Car;

/// The car gun's bullets; they read where the car is.
class BulletPlayer {
 public:
  /// The player's car root (its transform is the one read), set on the car's first activation.
  static inline platform::Ref<platform::SceneObject> car;
};

/// Enemy vehicles; they read the player's car.
class EnemyVehicle {
 public:
  /// Set at the car's creation.
  static inline platform::Ref<game::Car> car;
};

}  // namespace game
