/*
 * Drives the engine sound of the player's car. OnBegin prepares the looping idle source, which
 * stays silent until StartEngine plays it, and each frame then bends its pitch by speed and gas
 * and starts or ends the gas sounds. The static car handle has to be set before OnBegin, which
 * takes the body and the wheel joint from it.
 */
#include "game/audio/car_sound.h"

#include "game/common/types.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "game/vehicle/effects.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/joint.h"

namespace game {

namespace {
// The static handles belong to no instance, so a reset for them is registered here; the constant
// exists only for the side effect of its initialiser.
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
  if (Car* c = car.get()) carBody = c->Get<platform::RigidBody>();
  if (source) {
    source->clip = soundSet.idleEngine;
    source->loop = true;
  }
  // The first joint tagged "CAR" is the one watched. Without one, firstStart never plays.
  wheelJoint.reset();
  if (Car* c = car.get()) {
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
  if (Car* c = car.get()) return c->transform();
  return transform();
}

// The idle loop starts halfway through the start clip so that the two overlap: a 2 second clip
// brings it in after 1 second, a missing clip after a wait of 0.
platform::Routine CarSound::StartEngine() {
  startSound = SoundsManager::CreateSound(SoundParent(), soundSet.startEngine, false);
  if (startSound) startSound->priority = kStartPriority;
  if (startSound) startSound->category = platform::SoundCategory::Engine;
  StartRoutine(Blipping(soundSet.blippingTime));
  float startLength = soundSet.startEngine ? soundSet.startEngine->Length() : 0.0f;
  co_await platform::Wait::Seconds(startLength / 2);
  if (source) source->Play();
}

platform::Routine CarSound::Blipping(float blippingTime) {
  co_await platform::Wait::Seconds(blippingTime);
  platform::Ref<Silencer> silencer(car ? car->object().FindInChildren<Silencer>() : nullptr);
  if (!silencer) co_return;
  // The silencer is triggered once a frame for kBlipFrames frames, and its handle is tested again
  // each time because it can go empty during the wait.
  for (int i = 0; i < kBlipFrames && silencer; ++i) {
    silencer->StartEngine();
    co_await platform::Wait::NextFrame();
  }
}

CarSound::CarReadings CarSound::ReadCar() const {
  CarReadings r;
  r.gasPressed = InputController::gas;
  if (Car* c = car.get()) r.fuelAmount = c->fuelAmount;
  return r;
}

void CarSound::OnFrame() {
  CarReadings readings = ReadCar();
  float speed = carBody ? carBody->velocity().Length() : 0.0f;
  UpdatePitch(speed, readings.gasPressed);
  UpdateGasSounds(readings);
}

void CarSound::OnLateFrame() {
  // Stored after OnFrame, so the gas check of the next frame sees the motor speed from before that
  // frame's drive.
  if (wheelJoint) motorSpeedBeforeDrive_ = wheelJoint->motor().motorSpeed;
}

void CarSound::UpdatePitch(float speed, bool gasPressed) {
  if (!source) return;
  if (platform::Time::scale < 1) {
    // In slow motion the curve is scaled down: the key at kTopSpeed gives kTopPitch / kTopPitch =
    // 1, and lower speeds give less.
    source->pitch = curvePitch.Evaluate(speed) / kTopPitch;
    if (firstStart) firstStart->pitch = kSlowPitch;
    if (gasOn) gasOn->pitch = kSlowPitch;
  } else if (gasPressed) {
    source->pitch = curvePitch.Evaluate(speed);
  } else if (source->pitch > 1) {
    // Off the gas the pitch sinks by a fixed step a frame; a last step that lands below 1 is set
    // to exactly 1 on the next frame.
    source->pitch -= kPitchFall;
  } else {
    source->pitch = 1;
  }
}

void CarSound::UpdateGasSounds(const CarReadings& readings) {
  if (readings.gasPressed) {
    // The pull-away sound needs a wheel motor not yet driving forward (0 passes, -500 does not)
    // and more than 1 unit of fuel. The return leaves the acceleration sound to a later frame.
    if (!firstStart && wheelJoint && motorSpeedBeforeDrive_ > -1 && readings.fuelAmount > 1) {
      firstStart = SoundsManager::CreateSound(SoundParent(), soundSet.firstStart, false);
      if (firstStart) firstStart->category = platform::SoundCategory::Engine;
      return;
    }
    if (gas || gasOn) return;
    gasOn = SoundsManager::CreateSound(SoundParent(), soundSet.acceleration, false);
    if (gasOn) gasOn->category = platform::SoundCategory::Engine;
    // Set even when no sound could be made, so a held pedal asks for the acceleration clip once
    // and not every frame.
    gas = true;
    return;
  }
  if (firstStart && firstStart->isPlaying()) DestroyHolder(firstStart);
  DestroyHolder(gasOn);
  gas = false;
}

}  // namespace game
