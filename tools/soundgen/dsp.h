#pragma once
// Small synthesis kit for the sound generator: a seeded random source, filters, oscillators
// and buffer helpers. Everything here is deterministic.

#include <cmath>
#include <cstdint>
#include <vector>

namespace soundgen {

inline constexpr int kSampleRate = 22050;
inline constexpr double kTwoPi = 6.283185307179586;

using Buffer = std::vector<float>;

/// splitmix64: small, fast, and the same sequence on every machine. Draw values into locals
/// before passing them on: the order in which a call's arguments are evaluated differs between
/// compilers, and with it the sound.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, 1).
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  float Range(float lo, float hi) { return lo + static_cast<float>(Uniform()) * (hi - lo); }
  /// White noise in [-1, 1).
  float Noise() { return static_cast<float>(Uniform() * 2.0 - 1.0); }
  int Int(int lo, int hiInclusive) { return lo + static_cast<int>(Uniform() * (hiInclusive - lo + 1)); }

 private:
  uint64_t state_;
};

/// Biquad filter (RBJ cookbook), transposed direct form II. Coefficients can be changed while
/// running (frequency sweeps) without resetting the state.
class Biquad {
 public:
  enum class Kind { LowPass, HighPass, BandPass };
  Biquad() = default;
  Biquad(Kind kind, double hz, double q) { Set(kind, hz, q); }
  void Set(Kind kind, double hz, double q);
  float Process(float x) {
    double y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return static_cast<float>(y);
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

inline Biquad LowPass(double hz, double q = 0.7071) { return Biquad(Biquad::Kind::LowPass, hz, q); }
inline Biquad HighPass(double hz, double q = 0.7071) { return Biquad(Biquad::Kind::HighPass, hz, q); }
/// Band-pass with 0 dB gain at the centre.
inline Biquad BandPass(double hz, double q) { return Biquad(Biquad::Kind::BandPass, hz, q); }

/// One-pole low-pass (smoothing, spectral tilt).
class OnePole {
 public:
  explicit OnePole(double hz = 1000) { Set(hz); }
  void Set(double hz) { a_ = std::exp(-kTwoPi * hz / kSampleRate); }
  float Process(float x) {
    y_ = static_cast<float>((1 - a_) * x + a_ * y_);
    return y_;
  }

 private:
  double a_ = 0;
  float y_ = 0;
};

/// Band-limited sawtooth by PolyBLEP; phase in cycles [0, 1), `inc` = hz / sample rate.
float SawBlep(double phase, double inc);

inline int Samples(double seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }
inline double Time(int sample) { return static_cast<double>(sample) / kSampleRate; }

/// Adds `src` scaled by `gain` into `dst` starting at sample `at` (cut at dst's end).
void Mix(Buffer& dst, const Buffer& src, int at, float gain = 1.0f);
/// Adds an exponentially decaying sine (a resonant mode) starting at `at`.
void AddMode(Buffer& dst, int at, double hz, double decaySeconds, float amp, double phase = 0,
             double attackSeconds = 0.0005);
/// Adds a burst of white noise with an attack and exponential decay, through `filter` if given.
void AddNoiseBurst(Buffer& dst, Rng& rng, int at, double attack, double decay, float amp,
                   Biquad* filter = nullptr);
/// Scales so the largest magnitude is `peak`. A silent buffer stays silent.
void Normalize(Buffer& b, float peak);
/// Short fades at both ends so a one-shot starts and ends without a click.
void FadeEdges(Buffer& b, double inSeconds, double outSeconds);
/// Soft saturation (tanh), normalised so small signals keep their level.
void Saturate(Buffer& b, float drive);
/// Cuts the tail once it stays below `threshold` of the peak (keeps at least `minSeconds`).
void TrimTail(Buffer& b, float threshold, double minSeconds);

}  // namespace soundgen
