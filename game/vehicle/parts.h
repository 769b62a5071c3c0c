#pragma once
// The tuning components that turn a stored stage into values of the car: Engine (gas rate and look),
// Transmission (top speed), FuelTank (fuel at the start), Stabs (suspension) and Wheel (sprite, radius
// and the dirt it throws up).
//
// Engine, Transmission, FuelTank and Stabs seed the end keys of their curve from their min and max
// fields once, at their creation or their first SetSettings, whichever comes first (an object that is
// inactive when the car installs it has not been created yet). Curve values that become integers are
// truncated towards zero, saturating; a value that is not a number gives 0.

#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/curve/curve.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"

namespace game {

class Car;

/// Replaces keys 0 and 1 of `curve` by (t0, v0) and (t1, v1) with zero slopes, adding them when the
/// curve has fewer keys (a key at a time already taken is not added). Extrapolation is kept.
void SeedEndKeys(platform::Curve& curve, float t0, float v0, float t1, float v1);

class Engine : public platform::Behaviour {
 public:
  static inline platform::Ref<Car> car;

  platform::Curve curveScale;
  platform::Curve curveAcceleration;
  std::vector<platform::Ref<platform::SceneObject>> engineKit;
  std::int32_t price = 50;
  std::int32_t countStage = 4;
  float minAcceleration = 800;
  float maxAcceleration = 1800;

  /// Scale from curveScale, the car's gas rate from curveAcceleration, the first stage - 1 kit objects.
  void SetSettings(int stage);
  void OnCreate() override;

 private:
  void Seed();
  bool seeded_ = false;
};

class Transmission : public platform::Behaviour {
 public:
  static inline platform::Ref<Car> car;

  platform::Curve curveMaxSpeed;
  std::int32_t price = 88;
  std::int32_t countStage = 5;
  float minSpeed = -5000;
  float maxSpeed = -8500;

  /// The car's forward speed limit from curveMaxSpeed.
  void SetSettings(int stage);
  void OnCreate() override;

 private:
  void Seed();
  bool seeded_ = false;
};

class FuelTank : public platform::Behaviour {
 public:
  static inline platform::Ref<Car> car;

  platform::Curve scaleCurve;
  platform::Curve curveFuelVolume;
  std::int32_t price = 50;
  std::int32_t countStage = 8;
  float minFuel = 30;
  float maxFuel = 130;

  /// Only while the tank's object is active in the hierarchy: its scale and the car's fuel.
  void SetSettings(int stage);
  void OnCreate() override;

 private:
  void Seed();
  bool seeded_ = false;
};

class Stabs : public platform::Behaviour {
 public:
  platform::Curve curveSuspension;
  std::int32_t price = 60;
  std::int32_t countStage = 0;
  float minFrequency = 2.18f;
  float maxFrequency = 6;

  /// Suspension frequency of every active wheel joint below the parent (the car) whose connected body
  /// is on the wheels' layer; damping ratio and angle kept.
  void SetSettings(int stage);
  void OnCreate() override;

 private:
  void Seed();
  bool seeded_ = false;
};

class Wheel : public platform::Behaviour {
 public:
  std::vector<platform::SpriteRef> wheelSprites;
  platform::Curve curveRadius;
  std::int32_t price = 100;
  /// Dirt templates, created together: entry 0 and entry 1.
  std::vector<platform::Ref<platform::SceneObject>> particleDirt;
  /// The live dirt effects (children of the car root), created on demand.
  std::vector<platform::Ref<platform::SceneObject>> dirt{2};

  /// Sprite wheelSprites[stage], then circle radius curveRadius(stage); stops at the first thing
  /// missing (no sprite for the stage, no renderer, no circle collider).
  void SetSettings(int stage);

  /// The dirt rule for a wheel moving at `speed` units/s and turning `turns` turns/s (absolute):
  /// spinning faster than it moves (2 < speed < 1.9 turns) or sliding (speed > 8, turns < 5).
  static bool ThrowsDirt(float speed, float turns);

  /// While touching ground: spinning (2 < v < 1.9 turns/s) or sliding (v > 8, < 5 turns/s) shows dirt
  /// at the contact, else stops it.
  void OnContactStay(const platform::Collision& collision) override;
  void OnContactEnd(const platform::Collision& collision) override;

 private:
  void StopDirt();
};

}  // namespace game
