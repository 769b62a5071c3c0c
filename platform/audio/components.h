#pragma once
// Sound as scene components: SoundSource (a sound on an object) and SoundListener (the ears,
// on the camera), served by AudioService, the runtime subsystem that owns the frame's audio work.

#include <memory>
#include <vector>

#include "platform/audio/audio_system.h"
#include "platform/core/object.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"

namespace platform {

template <>
struct EnumNames<SoundCategory> {
  static constexpr std::pair<SoundCategory, const char*> values[] = {{SoundCategory::Effects, "effects"},
                                                                     {SoundCategory::Engine, "engine"}};
};

/// Plays a clip for its object. Plain sources are heard the same everywhere; spatial ones are
/// attenuated by the distance from the listener in the plane of play (AudioSettings).
/// Fields may be changed at any time; a playing sound takes the new values in the same frame.
class SoundSource : public Component {
 public:
  std::shared_ptr<const SoundClip> clip;
  bool loop = false;
  float pitch = 1.0f;
  float volume = 1.0f;
  /// 0 (most important) .. 256 (least); other values are clamped when used.
  int priority = kDefaultPriority;
  bool spatial = false;
  /// Which of the player's volumes applies (AudioSystem::SetCategoryGain).
  SoundCategory category = SoundCategory::Effects;
  /// Starts playing each time the source is enabled or its object activated (a scene's looping
  /// ambience); off, enabling never plays by itself.
  bool playOnEnable = false;

  /// Starts the clip from its beginning (restarting it if it plays). Does nothing without a
  /// clip, without an AudioService, or while the source is disabled or its object inactive.
  void Play();
  /// Stops at once.
  void Stop();
  /// True while the clip plays: until Stop, the end of a one-shot, the source being disabled or
  /// destroyed, or its voice taken by a more important sound.
  bool isPlaying() const;
  /// Seconds into the clip; 0 when not playing.
  float time() const;

  /// A disabled source stops; enabling it again plays it only with playOnEnable.
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class AudioService;
  PlayParams Params() const;
  SoundHandle handle_;
};

/// Where the sound is heard from: the world position (x, y) of its object. When several are
/// enabled the one enabled last is used.
class SoundListener : public Component {
 public:
  void OnEnable() override;
  void OnDisable() override;
};

/// The runtime's sound subsystem. Add one to the runtime (Runtime::AddSubsystem) for sources to
/// play; it becomes AudioService::Current() for its lifetime. Every frame, after the camera has
/// moved, it puts the listener at the active SoundListener, carries every playing source's
/// fields and position to its voice, and advances the AudioSystem by Time::unscaledDelta.
class AudioService : public Subsystem {
 public:
  explicit AudioService(AudioSystem& system);
  ~AudioService() override;
  AudioService(const AudioService&) = delete;
  AudioService& operator=(const AudioService&) = delete;

  static AudioService* Current();
  AudioSystem& system() { return system_; }

  void OnRender() override;

  /// The listener in use, or nullptr.
  SoundListener* listener() const;

 private:
  friend class SoundSource;
  friend class SoundListener;
  void Track(SoundSource& source);
  void Sync();
  AudioSystem& system_;
  std::vector<Ref<SoundSource>> playing_;
};

}  // namespace platform
