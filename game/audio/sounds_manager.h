#pragma once
// The game's sounds. Nearly every sound is a short-lived holder object copied from one of two
// templates: a plain one (heard the same everywhere) and a positional one (heard by distance, with a
// SoundHolder that lowers its pitch in slow motion). SoundsManager makes the holder under the object
// that makes the sound, plays it and destroys it once the clip has ended; it owns the global sound
// switch and hands the player's car its engine-sound object with the current car's sound set.

#include <functional>
#include <string>
#include <vector>

#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"

namespace platform {
class Collider;
}

namespace game {

class Car;

/// One car's engine sounds (copied whole into its CarSound).
struct CarSoundSet {
  /// The designer's label; nothing reads it.
  std::string name;
  /// Played once when the engine starts.
  platform::ClipRef startEngine;
  /// The idle loop.
  platform::ClipRef idleEngine;
  /// Played for each press of the gas.
  platform::ClipRef acceleration;
  /// The push-off from standstill.
  platform::ClipRef firstStart;
  /// Seconds of game time from the engine start to the exhaust blips.
  float blippingTime = 0;
};

class SoundsManager : public platform::Behaviour {
 public:
  /// One set per car, in the garage's car order (index = car index).
  std::vector<CarSoundSet> soundsCars;
  /// The engine-sound template (carries a CarSound and its SoundSource).
  platform::Ref<platform::SceneObject> carSound;
  /// The plain holder template (carries a SoundSource).
  platform::Ref<platform::SceneObject> soundHolder;
  /// The positional holder template (a spatial SoundSource and a SoundHolder).
  platform::Ref<platform::SceneObject> soundHolder3D;

  /// The current scene's manager, published at its creation.
  static inline platform::Ref<SoundsManager> inst;

  /// The sound switch, read from the saved progress at every call ("sound"; on when absent or not a
  /// boolean word).
  static bool enabled();
  /// Stores the switch and saves at once. Sounds already playing go on; only new ones are affected.
  static void SetEnabled(bool on);

  /// Copies the plain holder under `parent` (keeping the template's local placement), gives it `clip`
  /// and plays it. With `loop` the source loops and the caller owns it; otherwise, when a clip is
  /// given, the holder is destroyed clip length + 0.5 s of game time later. Returns the source
  /// (valid for this frame; keep a Ref), or nullptr when sound is off, there is no manager or no
  /// template.
  static platform::SoundSource* CreateSound(platform::Transform& parent, platform::ClipRef clip, bool loop);
  /// As CreateSound, from the positional template.
  static platform::SoundSource* CreateSound3D(platform::Transform& parent, platform::ClipRef clip, bool loop);
  /// Gives the player's car its engine-sound object: copies `carSound` under the car's object and,
  /// when the current car index names one of `soundsCars` (and not the inscription car), copies that
  /// set into the new CarSound. Nothing when sound is off, or when the car already has one.
  static void CreateCarSound(Car& car);

  /// Waits the source's clip length + 0.5 s of game time, then destroys its object if it still exists.
  platform::Routine DelayDestroy(platform::Ref<platform::SoundSource> source);

  void OnCreate() override;

  /// How long a one-shot holder outlives its clip.
  static constexpr float kDestroyMargin = 0.5f;
};

/// On the positional holder: calls `pitchControl` every frame; the law installed at creation plays
/// the sound at pitch 0.38 while the time scale is below 1 (slow motion, pause) and at 1 otherwise.
class SoundHolder : public platform::Behaviour {
 public:
  /// The object's own source, found on first activation.
  platform::Ref<platform::SoundSource> source;
  /// Called every frame. Starts as a shared action that does nothing; replaced by the slow-motion law
  /// at creation; callers may replace it again after making the sound.
  std::function<void()> pitchControl = NoPitchControl();

  static constexpr float kSlowPitch = 0.38f;
  /// The random offset added to the caller's priority at first activation: kPriorityOffsetMin..Max.
  static constexpr int kPriorityOffsetMin = -10;
  static constexpr int kPriorityOffsetMax = 17;

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;

 private:
  static const std::function<void()>& NoPitchControl();
};

/// A trigger area at the start of a level: the first time a car (not the garage preview) enters it,
/// the car's engine sound starts; a preview car entering it plays `clang`.
class SoundLauncher : public platform::Behaviour {
 public:
  platform::ClipRef clang;
  /// The last car that started its engine here.
  platform::Ref<Car> car;

  void OnTriggerEnter(platform::Collider& other) override;
};

/// On the object carrying the SoundListener: keeps it in the depth plane of play (z = 0) every
/// physics step, so distances to positional sounds are measured in that plane.
class AudioListenerHelper : public platform::Behaviour {
 public:
  void OnPhysicsStep() override;
};

/// Registers SoundsManager, SoundHolder, SoundLauncher, AudioListenerHelper and CarSound (and the
/// engine's sound components) with the type registry. Safe to call more than once.
void RegisterAudioTypes();

}  // namespace game

namespace platform {

/// A car sound set in content: {"name": "...", "startEngine": "engine_start_1", "idleEngine": ...,
/// "acceleration": ..., "firstStart": ..., "blippingTime": 0.7}; every key optional, clips by id.
template <>
struct FieldCodec<game::CarSoundSet> : PlainCodec<game::CarSoundSet> {
  static void Load(const Json& j, game::CarSoundSet& v, FieldReader& r);
  static Json Dump(const game::CarSoundSet& v);
};

}  // namespace platform
