#pragma once
// The player's engine: a start sound and exhaust blips, then an idle loop whose pitch follows the
// car's speed while the gas is held and sinks back when it is released, a push-off sound when the gas
// is pressed from rest, an acceleration sound per press, and all of it lower in slow motion.
// SoundsManager::CreateCarSound makes the object under the car; StartEngine starts it.

#include "game/audio/sounds_manager.h"
#include "platform/audio/components.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/curve/curve.h"

namespace platform {
class RigidBody;
class WheelJoint;
}  // namespace platform

namespace game {

class Car;

class CarSound : public platform::Behaviour {
 public:
  /// The current car's clips and blip time (copied in by SoundsManager::CreateCarSound).
  CarSoundSet soundSet;
  /// Idle pitch against the car's speed (units per second). The keys (0, 1) and (111, 3) are added
  /// at first activation where the curve has no key at that speed.
  platform::Curve curvePitch;

  // Run-time state.
  /// The object's own source: the idle loop (clip soundSet.idleEngine, looping).
  platform::Ref<platform::SoundSource> source;
  platform::Ref<platform::SoundSource> startSound;
  /// The current push-off sound, if any.
  platform::Ref<platform::SoundSource> firstStart;
  /// The current acceleration sound, if any.
  platform::Ref<platform::SoundSource> gasOn;
  /// An acceleration sound was made for the current press.
  bool gas = false;
  /// The first wheel joint tagged "CAR" on the car's object or its descendants.
  platform::Ref<platform::WheelJoint> wheelJoint;
  /// The rigid body on the car's object.
  platform::Ref<platform::RigidBody> carBody;

  /// The engine sound of the current car, published at first activation.
  static inline platform::Ref<CarSound> inst;
  /// The player's car, set by the car at its first activation.
  static inline platform::Ref<Car> car;

  static constexpr float kTopSpeed = 111.0f;
  static constexpr float kTopPitch = 3.0f;
  /// The idle pitch's fall per frame once the gas is released.
  static constexpr float kPitchFall = 0.05f;
  static constexpr float kSlowPitch = 0.38f;
  static constexpr int kStartPriority = 10;
  static constexpr int kBlipFrames = 18;

  /// Plays the start sound (priority 10), starts the blips, and after half the start clip's length
  /// (game time) starts the idle loop.
  platform::Routine StartEngine();
  /// After `blippingTime` seconds of game time: one exhaust puff of the car's Silencer per frame for
  /// 18 frames; nothing without a Silencer.
  platform::Routine Blipping(float blippingTime);

  void OnBegin() override;
  void OnFrame() override;
  void OnLateFrame() override;

  /// What the engine reads of the car each frame.
  struct CarReadings {
    bool gasPressed = false;
    float fuelAmount = 0;
  };

 private:
  CarReadings ReadCar() const;
  platform::Transform& SoundParent();
  void UpdatePitch(float speed, bool gasPressed);
  void UpdateGasSounds(const CarReadings& readings);

  // The tagged wheel's motor speed as the frame began, before the car drives it this frame (the car may
  // run its frame before or after this component), so a press from rest is seen as one.
  float motorSpeedBeforeDrive_ = 0;
};

}  // namespace game
