#pragma once
// The player's car: driving law, fuel, installation of its upgradable parts at the stored stages,
// flight test for the camera, and the two helpers that place and remove cars (SpawnCar, CarDestroyer).
//
// A car is one template: a root object carrying Car, whose direct children are the body parts
// (layer 12) and wheels (layer 13), each with its own body and colliders, plus child objects for the
// tuning components. A collider belongs to the player's car when its object's parent carries a Car, so
// the root has no colliders of its own: it keeps a light body (the tilt, the roll angle, the camera and
// the ground ray read it) welded by a fixed joint to a chassis child that carries the car's weight, the
// chassis collider and the wheel joints.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"
#include "platform/physics/body.h"
#include "platform/physics/joint.h"

namespace game {

class Silencer;

/// Float to int32 towards zero, saturating at the int32 range; NaN gives 0.
std::int32_t TruncateToInt(float value);

/// Counts a car's flips: episodes in which its roll stays beyond kAngle either way for more than
/// kSeconds of game time. A flip counts once per episode, however long the car lies on its roof; the
/// episode ends when the roll is back within kAngle.
class FlipCounter {
 public:
  static constexpr float kAngle = 120;  // degrees
  static constexpr float kSeconds = 1;  // game time

  /// One physics step of `dt` game seconds ending at roll `rollDegrees` (any range).
  void Step(float rollDegrees, float dt);
  int count() const { return count_; }

 private:
  float over_ = 0;  // game time beyond kAngle in the current episode
  bool counted_ = false;
  int count_ = 0;
};

class Car : public platform::Behaviour {
 public:
  // Filled on first activation: every active wheel joint in the hierarchy and the car's own copy of
  // each joint's motor (the joints are written, never read back).
  std::vector<platform::Ref<platform::WheelJoint>> wheelJoints;
  std::vector<platform::JointMotor> wheelMotors;

  // Designer references.
  platform::Ref<platform::RigidBody> corpus;
  platform::Ref<platform::SceneObject> stabs;
  platform::Ref<platform::SceneObject> engine;
  platform::Ref<platform::SceneObject> fuelTank;
  platform::Ref<platform::SceneObject> transmission;
  platform::Ref<platform::SceneObject> sawHolder;
  std::vector<platform::Ref<platform::SceneObject>> weapons;
  std::vector<platform::Ref<platform::SceneObject>> armors;
  std::int32_t priceWeapon = 300;
  std::int32_t priceArmor = 110;
  platform::Ref<platform::SceneObject> spark;
  platform::Ref<platform::SceneObject> preview;

  // Driving (motor speeds in degrees per second; forward is negative).
  float maxSpeed = -12000;
  float brakeForce = 12000;
  float maxBackSpeed = 50000;
  float acceleration = 1500;
  float deacceleration = -3000;
  float gravity = 9.8f;
  /// Roll of the root in (-180, 180], refreshed each physics step.
  float angleCar = 0;
  float fuelAmount = 100;
  float fuelConsumption = 0.1f;
  /// Set once the empty-tank result was shown; never cleared.
  bool stoped = false;
  platform::Ref<Silencer> silencer;

  // Stages, read from and written to the store at each use (a write saves at once). Reads are limited
  // to 0..the part's stage count where the car knows it.
  int stageEngine() const;
  void SetStageEngine(int stage);
  int stageStabs() const;
  void SetStageStabs(int stage);
  int stageTransmission() const;
  void SetStageTransmission(int stage);
  int stageFuel() const;
  void SetStageFuel(int stage);
  int stageArmor() const;
  void SetStageArmor(int stage);
  int stageWeapon() const;
  void SetStageWeapon(int stage);
  int stageWheels() const;
  void SetStageWheels(int stage);

  // The driving law, one frame of Time::delta.
  void Gas();
  void Brake();
  void Deaccelaration();

  // Installation at the stored stages (at creation, and by the garage after a purchase).
  void SetEngine();
  void SetFuelTank();
  void SetArmor();
  void SetTransmission();
  void SetStabs();
  void SetWeapon();
  void SetWheels();

  void SetAcceleration(int value) { acceleration = static_cast<float>(value); }
  void SetMaxSpeed(int value) { maxSpeed = static_cast<float>(value); }
  /// Sum of the integer parts of the masses of the root's direct children that carry a body.
  std::int32_t GetTotalMass() const;
  /// The finish: every active body in the car (root included) gets linear drag 3.8.
  void Stop();
  /// The level is over and the car has come to rest: every body in the car (root, parts, wheels, the
  /// driver) stands still and turns kinematic, so nothing that runs into the car moves it any more.
  void Park();
  bool parked() const { return parked_; }
  platform::SceneObject* GetPreview() const { return preview.get(); }

  /// The flight-view calls of the last physics step, in order (true: StartFly, false: StopFly).
  const std::vector<bool>& lastFlyCalls() const { return flyCalls_; }
  /// Whether the last physics step ended in the flight view.
  bool flying() const { return !flyCalls_.empty() && flyCalls_.back(); }
  /// Flips since the car was placed (FlipCounter over angleCar, each physics step).
  int flips() const { return flips_.count(); }

  void OnCreate() override;
  void OnBegin() override;
  void OnPhysicsStep() override;
  void OnFrame() override;

 private:
  void Fly(bool start);
  void WriteMotors();
  float SlopeTerm() const;
  std::vector<bool> flyCalls_;
  bool parked_ = false;
  FlipCounter flips_;
};

/// Puts the current car ("curCar") into a level at its own position, unless a car is there already.
class SpawnCar : public platform::Behaviour {
 public:
  /// Every garage car in the garage's order; a content file listing another number than countCars
  /// fails to load.
  std::vector<platform::Ref<platform::SceneObject>> cars;
  platform::Ref<platform::SceneObject> texto;
  void OnCreate() override;
};

/// A trigger area that deletes the player's car (the parent of a part that enters) and car previews.
class CarDestroyer : public platform::Behaviour {
 public:
  void OnTriggerEnter(platform::Collider& other) override;
};

/// The run report's "car" section of the first car in the scene, or null when there is none:
/// name, x, y, speed, angleCar, fuelAmount, acceleration, maxSpeed, motorSpeed (first motor record),
/// suspensionFrequency (first wheel joint), wheelRadius (first wheel), stages by part word.
platform::Json DumpCar();

/// Registers every component type of the vehicle folder (and the driver's, which every car seats).
/// Safe to call more than once.
void RegisterVehicleTypes();

}  // namespace game
