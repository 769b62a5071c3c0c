#pragma once
// Sound through OpenAL Soft: the system's output device, or the loopback device that mixes only
// when asked (ALC_SOFT_loopback), which tests and benchmarks use to get the samples.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/audio/backend.h"

namespace platform {

class OpenAlBackend final : public AudioBackend {
 public:
  /// Opens an output device (the default one when `deviceName` is null). Returns null, with the
  /// reason in `error`, when there is no device.
  static std::unique_ptr<OpenAlBackend> OpenDevice(const char* deviceName = nullptr,
                                                   std::string* error = nullptr);

  /// Opens a loopback device producing 32-bit float samples at `sampleRate`, with 1 or 2 channels.
  /// Nothing is mixed until Render is called. Returns null, with the reason, when the OpenAL
  /// library lacks the extension or the format.
  static std::unique_ptr<OpenAlBackend> OpenLoopback(int sampleRate = 44100, int channels = 2,
                                                     std::string* error = nullptr);

  ~OpenAlBackend() override;
  OpenAlBackend(const OpenAlBackend&) = delete;
  OpenAlBackend& operator=(const OpenAlBackend&) = delete;

  std::string_view Name() const override { return loopback_ ? "openal-loopback" : "openal"; }
  int Open(const AudioSettings& settings) override;
  void Start(int voice, std::shared_ptr<const SoundClip> clip, const VoiceParams& params) override;
  void Stop(int voice) override;
  void Set(int voice, const VoiceParams& params) override;
  bool IsPlaying(int voice) const override;
  float Offset(int voice) const override;
  void SetListener(Vec2 position) override;
  void Update(float unscaledDt) override;

  bool IsLoopback() const { return loopback_; }
  int SampleRate() const { return sampleRate_; }
  int OutputChannels() const { return channels_; }

  /// Seconds (of Update time) a stopped sound fades for before its source stops: two of the mixer's
  /// updates, the first of which ramps the gain to nothing.
  static constexpr float kStopFadeSeconds = 0.05f;

  /// Loopback only: mixes the next `frames` frames into `out` (frames * OutputChannels() floats,
  /// interleaved). Voices advance, end and loop as the samples are rendered. Without a loopback
  /// device, or before Open, writes silence.
  void Render(float* out, int frames);

 private:
  struct Buffer {
    unsigned id = 0;
    std::weak_ptr<const SoundClip> clip;
  };
  struct Voice {
    unsigned source = 0;
    std::shared_ptr<const SoundClip> clip;
  };
  /// A stopped sound still fading out on a source of its own while its voice plays on.
  struct Fading {
    unsigned source = 0;
    std::shared_ptr<const SoundClip> clip;  // keeps the buffer alive until the source lets go
    float secondsLeft = 0;
  };

  OpenAlBackend() = default;
  unsigned BufferFor(const std::shared_ptr<const SoundClip>& clip);
  void Apply(const Voice& voice, const VoiceParams& params);
  bool Valid(int voice) const { return voice >= 0 && voice < static_cast<int>(voices_.size()); }
  void Release(Voice& voice);
  /// Stops what the voice plays without a click: a sounding source is turned down (the mixer ramps a
  /// gain change over its next update) and stopped once that has been mixed; the voice goes on
  /// with a fresh source at once. Without a spare source it is cut.
  void FadeOut(Voice& voice);
  unsigned TakeSpareSource();
  void MakeCurrent() const;

  void* device_ = nullptr;   // ALCdevice*
  void* context_ = nullptr;  // ALCcontext*
  bool loopback_ = false;
  int sampleRate_ = 44100;
  int channels_ = 2;
  AudioSettings settings_;
  std::vector<Voice> voices_;
  std::vector<Fading> fading_;
  std::vector<unsigned> spare_;
  std::unordered_map<const SoundClip*, Buffer> buffers_;
};

}  // namespace platform
