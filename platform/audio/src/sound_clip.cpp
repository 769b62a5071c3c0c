/*
 * Holds clips as interleaved 16-bit samples and converts them to and from WAV. LoadWav reads a
 * file and passes its bytes to DecodeWav, which narrows each supported format to 16 bits; SaveWav
 * writes what EncodeWav builds. Bad input and file errors come back as an empty optional or false,
 * with a message if the caller gave a place for one.
 */
#include "platform/audio/sound_clip.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace platform {

// Rates below 1 become 1 and channel counts other than 2 become mono, so later divisions by either
// cannot hit zero. Five stereo samples are cut to four.
SoundClip::SoundClip(std::string name, int sampleRate, int channels, std::vector<int16_t> samples)
    : name_(std::move(name)),
      sampleRate_(sampleRate < 1 ? 1 : sampleRate),
      channels_(channels == 2 ? 2 : 1),
      samples_(std::move(samples)) {
  // A trailing partial frame is dropped so Frames() * Channels() == samples_.size().
  samples_.resize(samples_.size() / static_cast<size_t>(channels_) * static_cast<size_t>(channels_));
}

SoundClip SoundClip::FromFloat(std::string name, int sampleRate, int channels,
                               std::span<const float> samples) {
  std::vector<int16_t> pcm(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    float v = samples[i];
    // NaN fails both comparisons of the clamp below and would reach the integer conversion, so it
    // is turned into silence first.
    if (!(v == v)) v = 0;  // NaN
    v = v < -1 ? -1 : (v > 1 ? 1 : v);
    // Scaling is symmetric: 1 gives 32767, -1 gives -32767, and 0.5 rounds to 16384.
    pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
  }
  return SoundClip(std::move(name), sampleRate, channels, std::move(pcm));
}

namespace {

// Reads little-endian whatever the host order. The top byte is widened before the shift because a
// value of 0x80 or more would overflow a signed int.
uint32_t U32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool Fail(std::string* error, const char* why) {
  if (error) *error = why;
  return false;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

}  // namespace

std::optional<SoundClip> DecodeWav(std::span<const uint8_t> bytes, std::string name, std::string* error) {
  // The 12-byte header is a tag, a size and a form type. The size in bytes 4 to 7 is not
  // consulted; the span's length sets the limits.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    Fail(error, "not a RIFF/WAVE file");
    return std::nullopt;
  }
  bool haveFormat = false;
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  const uint8_t* data = nullptr;
  size_t dataSize = 0;
  size_t pos = 12;
  // Walks chunks that each start with a 4-byte tag and a 4-byte size. Unknown chunks are skipped,
  // and format and data may come in either order because samples are converted only after the
  // loop.
  while (pos + 8 <= bytes.size()) {
    const uint8_t* chunk = bytes.data() + pos;
    size_t size = U32(chunk + 4);
    size_t body = pos + 8;
    // Cannot wrap below zero, since the loop condition guarantees that the 8 header bytes fit.
    size_t available = bytes.size() - body;
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      if (size < 16 || size > available) {
        Fail(error, "truncated format chunk");
        return std::nullopt;
      }
      const uint8_t* f = bytes.data() + body;
      format = U16(f);
      channels = U16(f + 2);
      rate = U32(f + 4);
      bits = U16(f + 14);
      if (format == 0xFFFE && size >= 26) format = U16(f + 24);  // sub-format of WAVE_FORMAT_EXTENSIBLE
      haveFormat = true;
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      data = bytes.data() + body;
      dataSize = size < available ? size : available;  // tolerate a data chunk cut short
    }
    // Nothing can follow a chunk that claims more bytes than remain, and stopping here also keeps
    // the next position within the span.
    if (size > available) break;
    // RIFF pads odd chunks to an even length: a body at 20 with size 5 puts the next chunk at 26.
    pos = body + size + (size & 1);
  }
  if (!haveFormat) {
    Fail(error, "no format chunk");
    return std::nullopt;
  }
  if (!data) {
    Fail(error, "no data chunk");
    return std::nullopt;
  }
  if (channels != 1 && channels != 2) {
    Fail(error, "only mono and stereo are supported");
    return std::nullopt;
  }
  if (rate < 1 || rate > 384000) {
    Fail(error, "bad sample rate");
    return std::nullopt;
  }
  // Together with the channel check above, this ensures that neither divisor used for the sample
  // count is zero.
  bool isFloat = format == 3 && bits == 32;
  if (!isFloat && !(format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32))) {
    Fail(error, "unsupported sample format (PCM 8/16/24/32 bit or 32-bit float)");
    return std::nullopt;
  }
  size_t width = bits / 8;
  // Rounds down to whole frames: 11 bytes of 16-bit stereo hold 5 samples, of which 4 are kept.
  size_t count = dataSize / width / channels * channels;
  std::vector<int16_t> pcm(count);
  for (size_t i = 0; i < count; ++i) {
    // For 24-bit PCM the width is 3, so bytes 56 34 12 (hex) are read from the second one on and
    // give 0x1234.
    const uint8_t* s = data + i * width;
    if (isFloat) {
      float v;
      // Copied bytewise because the sample may not be aligned for a float.
      std::memcpy(&v, s, 4);
      if (!(v == v)) v = 0;
      v = v < -1 ? -1 : (v > 1 ? 1 : v);
      pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
    } else if (bits == 8) {
      // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
      // 32512.
      pcm[i] = static_cast<int16_t>((static_cast<int>(s[0]) - 128) * 256);
    } else {
      // Keep the top 16 bits of a little-endian signed sample.
      pcm[i] = static_cast<int16_t>(U16(s + width - 2));
    }
  }
  return SoundClip(std::move(name), static_cast<int>(rate), channels, std::move(pcm));
}

// Reads the whole file into memory and names the clip after the file without its extension. On
// failure the message is prefixed with the path; on success error is left untouched.
std::optional<SoundClip> LoadWav(const std::filesystem::path& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path.string();
    return std::nullopt;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string why;
  auto clip = DecodeWav(bytes, path.stem().string(), &why);
  if (!clip && error) *error = path.string() + ": " + why;
  return clip;
}

std::vector<uint8_t> EncodeWav(const SoundClip& clip) {
  const auto& s = clip.Samples();
  uint32_t dataBytes = static_cast<uint32_t>(s.size() * 2);
  std::vector<uint8_t> out;
  out.reserve(44 + dataBytes);
  PutTag(out, "RIFF");
  // Counts what follows the first 8 bytes: 36 more header bytes plus the data. For 100 stereo
  // frames that is 36 + 400 = 436 in a 444-byte file.
  Put32(out, 36 + dataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);
  Put16(out, static_cast<uint16_t>(clip.Channels()));
  Put32(out, static_cast<uint32_t>(clip.SampleRate()));
  // Bytes per second, followed by bytes per frame: 44100 Hz stereo gives 176400 and 4.
  Put32(out, static_cast<uint32_t>(clip.SampleRate() * clip.Channels() * 2));
  Put16(out, static_cast<uint16_t>(clip.Channels() * 2));
  Put16(out, 16);
  PutTag(out, "data");
  Put32(out, dataBytes);
  for (int16_t v : s) Put16(out, static_cast<uint16_t>(v));
  return out;
}

bool SaveWav(const SoundClip& clip, const std::filesystem::path& path, std::string* error) {
  auto bytes = EncodeWav(clip);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // One test covers both a failed open, where the write was skipped, and an error raised by the
  // write.
  if (!out) {
    if (error) *error = "cannot write " + path.string();
    return false;
  }
  return true;
}

}  // namespace platform
