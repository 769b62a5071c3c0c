#pragma once
// An enemy vehicle: a physics car of the level (a body and wheels on wheel joints) that drives on its
// own. From its first physics step its wheel motors speed up at a constant rate towards a top motor
// speed and stay there; it has no steering and does not look for the player. Its body weighs a third
// of the player's car, and it carries a looping positional engine sound whose pitch follows its first
// wheel's motor. The camera director's opening shot looks at the first one in the level.
//
// Motor speeds are the wheel joints' unit, degrees per second; a negative speed spins the wheels
// clockwise, which drives a vehicle that faces +x forward.

#include <vector>

#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/curve/curve.h"
#include "platform/physics/body.h"
#include "platform/physics/joint.h"

namespace game {

class Car;

class EnemyVehicle : public platform::Behaviour {
 public:
  /// The vehicle's body; its mass is set on first activation.
  platform::Ref<platform::RigidBody> corpus;
  /// The engine loop.
  platform::ClipRef engineSound;
  /// Lower clamp of the motor speed: the top speed in the driving direction.
  float maxSpeed = -5000;
  /// Upper clamp of the motor speed.
  float maxBackSpeed = 50000;
  /// Motor speed per second by which the wheels speed up towards maxSpeed.
  float acceleration = 1500;
  /// Weight of the slope term of the drive law.
  float gravity = 9.8f;
  /// Tilt in degrees used by the slope term; nothing changes it at run time.
  float angleCar = 0;
  /// Engine pitch by the first wheel's motor speed. Keys (0, 1) and (maxSpeed, 2) are added on first
  /// activation where the curve has no key at those speeds.
  platform::Curve pitchCurve;

  // Filled on first activation.
  /// Every active wheel joint on the vehicle's object and its descendants, in hierarchy order.
  std::vector<platform::Ref<platform::WheelJoint>> wheelJoints;
  /// The vehicle's own copy of each joint's motor; the drive law writes them, never reads the joints.
  std::vector<platform::JointMotor> wheelMotors;
  /// The first wheel joint; its motor speed sets the engine pitch.
  platform::Ref<platform::WheelJoint> joint;
  /// The engine loop, when sound was on at first activation.
  platform::Ref<platform::SoundSource> source;

  /// The player's car; the car sets it at its creation.
  static inline platform::Ref<Car> car;

  /// One physics step of the drive law: every motor's speed moves by step time x (acceleration +
  /// slope) towards maxSpeed, clamped to [maxSpeed, maxBackSpeed], and is written to its joint.
  void Gas();
  /// The slope term: gravity x (-pi) x (angleCar / 180) x 80.
  float SlopeTerm() const;
  /// The engine pitch for a motor speed at the current time scale: pitchCurve there, a third of it
  /// in slow motion (time scale below 1).
  float PitchAt(float motorSpeed) const;

  void OnBegin() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
};

/// Registers EnemyVehicle with the type registry. Safe to call more than once.
void RegisterEnemyVehicleType();

}  // namespace game
