#pragma once
// Sound clips: PCM sample data at a sample rate, loaded from WAV files or made in memory.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

/// Immutable 16-bit PCM audio, mono or stereo, interleaved by channel. Clips are shared by
/// the sounds that play them (std::shared_ptr<const SoundClip>).
class SoundClip {
 public:
  SoundClip() = default;
  /// `samples` are interleaved frames (channels values per frame); channels is 1 or 2 (other
  /// values are treated as 1); a sample rate below 1 is treated as 1.
  SoundClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples);

  /// Converts float samples (-1..1, clamped; NaN becomes 0) to 16-bit.
  static SoundClip FromFloat(std::string name, int sampleRate, int channels, std::span<const float> samples);

  const std::string& Name() const { return name_; }
  int SampleRate() const { return sampleRate_; }
  int Channels() const { return channels_; }
  /// Number of frames (samples per channel).
  size_t Frames() const { return samples_.size() / static_cast<size_t>(channels_); }
  /// Length in seconds: frames / sample rate.
  float Length() const { return static_cast<float>(static_cast<double>(Frames()) / sampleRate_); }
  bool Empty() const { return Frames() == 0; }
  const std::vector<int16_t>& Samples() const { return samples_; }

 private:
  std::string name_;
  int sampleRate_ = 44100;
  int channels_ = 1;
  std::vector<int16_t> samples_;
};

/// Decodes a RIFF/WAVE image: PCM 8, 16, 24 or 32 bit, or 32-bit float, mono or stereo
/// (WAVE_FORMAT_EXTENSIBLE included). On failure returns nothing and, if `error` is given,
/// says why. Malformed sizes never read outside `bytes`.
std::optional<SoundClip> DecodeWav(std::span<const uint8_t> bytes, std::string name,
                                   std::string* error = nullptr);

/// Reads and decodes a WAV file; the clip is named after the file's stem.
std::optional<SoundClip> LoadWav(const std::filesystem::path& path, std::string* error = nullptr);

/// Encodes a clip as a 16-bit PCM WAV image (44-byte header).
std::vector<uint8_t> EncodeWav(const SoundClip& clip);

/// Writes EncodeWav(clip) to `path`; false (with a reason in `error`) when the file cannot be written.
bool SaveWav(const SoundClip& clip, const std::filesystem::path& path, std::string* error = nullptr);

}  // namespace platform
