#include "game/audio/car_sound.h"

#include "game/audio/src/car_access.h"
#include "game/common/types.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/joint.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::CarSound", [] {
  CarSound::inst.reset();
  CarSound::car.reset();
});

void DestroyHolder(const platform::Ref<platform::SoundSource>& sound) {
  if (sound) platform::Destroy(&sound->object());
}
}  // namespace

void CarSound::OnBegin() {
  inst = this;
  source = Get<platform::SoundSource>();
  if (platform::Component* c = car.get()) carBody = c->Get<platform::RigidBody>();
  if (source) {
    source->clip = soundSet.idleEngine;
    source->loop = true;
  }
  wheelJoint.reset();
  if (platform::Component* c = car.get()) {
    for (platform::WheelJoint* joint : c->object().FindAllInChildren<platform::WheelJoint>()) {
      if (joint->object().tag == tags::kCar) {
        wheelJoint = joint;
        break;
      }
    }
  }
  motorSpeedBeforeDrive_ = wheelJoint ? wheelJoint->motor().motorSpeed : 0.0f;
  curvePitch.AddKey(0.0f, 1.0f);
  curvePitch.AddKey(kTopSpeed, kTopPitch);
}

platform::Transform& CarSound::SoundParent() {
  if (platform::Component* c = car.get()) return c->transform();
  return transform();
}

platform::Routine CarSound::StartEngine() {
  startSound = SoundsManager::CreateSound(SoundParent(), soundSet.startEngine, false);
  if (startSound) startSound->priority = kStartPriority;
  StartRoutine(Blipping(soundSet.blippingTime));
  float startLength = soundSet.startEngine ? soundSet.startEngine->Length() : 0.0f;
  co_await platform::Wait::Seconds(startLength / 2);
  if (source) source->Play();
}

platform::Routine CarSound::Blipping(float blippingTime) {
  co_await platform::Wait::Seconds(blippingTime);
  // The car's Silencer (vehicle) goes here: without one, stop; with one, kBlipFrames times call its
  // StartEngine() (an exhaust puff) and wait for the next frame.
}

CarSound::CarReadings CarSound::ReadCar() const {
  CarReadings r;
  r.gasPressed = GasPressed();
  if (platform::Component* c = car.get()) r.fuelAmount = FuelAmount(*c);
  return r;
}

void CarSound::OnFrame() {
  CarReadings readings = ReadCar();
  float speed = carBody ? carBody->velocity().Length() : 0.0f;
  UpdatePitch(speed, readings.gasPressed);
  UpdateGasSounds(readings);
}

void CarSound::OnLateFrame() {
  if (wheelJoint) motorSpeedBeforeDrive_ = wheelJoint->motor().motorSpeed;
}

void CarSound::UpdatePitch(float speed, bool gasPressed) {
  if (!source) return;
  if (platform::Time::scale < 1) {
    source->pitch = curvePitch.Evaluate(speed) / kTopPitch;
    if (firstStart) firstStart->pitch = kSlowPitch;
    if (gasOn) gasOn->pitch = kSlowPitch;
  } else if (gasPressed) {
    source->pitch = curvePitch.Evaluate(speed);
  } else if (source->pitch > 1) {
    source->pitch -= kPitchFall;
  } else {
    source->pitch = 1;
  }
}

void CarSound::UpdateGasSounds(const CarReadings& readings) {
  if (readings.gasPressed) {
    if (!firstStart && wheelJoint && motorSpeedBeforeDrive_ > -1 && readings.fuelAmount > 1) {
      firstStart = SoundsManager::CreateSound(SoundParent(), soundSet.firstStart, false);
      return;
    }
    if (gas || gasOn) return;
    gasOn = SoundsManager::CreateSound(SoundParent(), soundSet.acceleration, false);
    gas = true;
    return;
  }
  if (firstStart && firstStart->isPlaying()) DestroyHolder(firstStart);
  DestroyHolder(gasOn);
  gas = false;
}

}  // namespace game
