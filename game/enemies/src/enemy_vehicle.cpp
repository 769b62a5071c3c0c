/*
 * Drives a vehicle through its wheel motors and makes the engine's pitch follow them. OnBegin
 * collects the active wheel joints with a copy of each motor; Gas changes those copies on every
 * physics step and writes them back to the joints. OnFrame then reads the first joint's motor
 * speed and turns it into a pitch through pitchCurve.
 */
#include "game/enemies/enemy_vehicle.h"

#include <algorithm>

#include "game/audio/sounds_manager.h"
#include "game/vehicle/car.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/core/types.h"
#include "platform/curve/curve_codec.h"

namespace game {

namespace {
float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

/// The random offset added to the engine loop's priority, so that several vehicles do not all claim
/// the same voice rank.
constexpr int kPriorityJitterMax = 7;
/// Pitch of the engine at rest and at top speed, before the designer's curve has a say.
constexpr float kIdlePitch = 1;
constexpr float kTopPitch = 2;
/// Slow motion divides the engine pitch by this.
constexpr float kSlowMotionPitchDivisor = 3;
}  // namespace

void EnemyVehicle::OnBegin() {
  // wheelJoints and wheelMotors are parallel: entry i of one belongs to entry i of the other. Both
  // are filled in the same pass, after the inactive joints are skipped, to keep them in step.
  wheelJoints.clear();
  wheelMotors.clear();
  for (platform::WheelJoint* j : object().FindAllInChildren<platform::WheelJoint>()) {
    if (!j->isActiveAndEnabled()) continue;
    wheelJoints.emplace_back(j);
    wheelMotors.push_back(j->motor());
  }
  joint = wheelJoints.empty() ? platform::Ref<platform::WheelJoint>() : wheelJoints.front();

  // The body weighs a third of the player's car, so a car of 300 gives 100; without a car or
  // corpus the designed mass stays.
  if (Car* player = car.get(); player && corpus)
    corpus->SetMass(static_cast<float>(player->GetTotalMass() / 3));

  // AddKey keeps a designer key that already sits at the same motor speed.
  pitchCurve.AddKey(0, kIdlePitch);
  pitchCurve.AddKey(maxSpeed, kTopPitch);

  if (SoundsManager::enabled()) {
    if (platform::SoundSource* s = SoundsManager::CreateSound3D(transform(), engineSound, true)) {
      source = s;
      // The holder gets a pitch control that does nothing, which leaves the pitch to OnFrame.
      if (auto* holder = s->Get<SoundHolder>()) holder->pitchControl = [] {};
      s->priority += platform::Random::RangeInclusive(0, kPriorityJitterMax);
    }
  }
}

// The angle is converted from degrees to radians and scaled by 80 and gravity. With gravity 10 and
// angleCar 18 the result is about -251, which takes that much off the acceleration in Gas.
float EnemyVehicle::SlopeTerm() const {
  const float pi = 3.1415927f;
  return gravity * -pi * (angleCar / 180.0f) * 80.0f;
}

void EnemyVehicle::Gas() {
  const float dt = platform::Time::fixedStep;
  const float slope = SlopeTerm();
  for (std::size_t i = 0; i < wheelMotors.size() && i < wheelJoints.size(); ++i) {
    platform::JointMotor& m = wheelMotors[i];
    // Driving forward means a falling, negative motor speed, so maxSpeed is the lower bound and
    // must not exceed maxBackSpeed. With a step of 0.02, acceleration 500 and no slope, the speed
    // drops by 10 per step until it reaches maxSpeed.
    m.motorSpeed = Clamp(m.motorSpeed - dt * (acceleration + slope), maxSpeed, maxBackSpeed);
    if (platform::WheelJoint* j = wheelJoints[i].get()) j->SetMotor(m);
  }
}

void EnemyVehicle::OnPhysicsStep() { Gas(); }

float EnemyVehicle::PitchAt(float motorSpeed) const {
  const float pitch = pitchCurve.Evaluate(motorSpeed);
  // Any time scale below 1 divides by the same 3, however slow the game runs: a pitch of 1.5
  // becomes 0.5.
  return platform::Time::scale < 1 ? pitch / kSlowMotionPitchDivisor : pitch;
}

void EnemyVehicle::OnFrame() {
  if (!SoundsManager::enabled()) return;
  platform::SoundSource* s = source.get();
  platform::WheelJoint* j = joint.get();
  if (s && j) s->pitch = PitchAt(j->motor().motorSpeed);
}

void RegisterEnemyVehicleType() {
  auto& reg = platform::TypeRegistry::Get();
  reg.Register<EnemyVehicle, platform::Behaviour>("EnemyVehicle", [](platform::TypeBuilder<EnemyVehicle>& t) {
    t.Field("corpus", &EnemyVehicle::corpus);
    t.Field("engineSound", &EnemyVehicle::engineSound);
    t.Field("maxSpeed", &EnemyVehicle::maxSpeed);
    t.Field("maxBackSpeed", &EnemyVehicle::maxBackSpeed);
    t.Field("acceleration", &EnemyVehicle::acceleration);
    t.Field("gravity", &EnemyVehicle::gravity);
    t.Field("angleCar", &EnemyVehicle::angleCar);
    t.Field("pitchCurve", &EnemyVehicle::pitchCurve);
    t.Field("wheelJoints", &EnemyVehicle::wheelJoints);
    t.Field("wheelMotors", &EnemyVehicle::wheelMotors);
    t.Field("joint", &EnemyVehicle::joint);
    t.Field("source", &EnemyVehicle::source);
    t.Operation("Gas", &EnemyVehicle::Gas);
  });
}

}  // namespace game
