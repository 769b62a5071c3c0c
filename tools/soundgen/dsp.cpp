/*
 * Builds sounds in plain sample buffers: some functions add a signal into a caller's buffer,
 * others rescale, fade or shorten what is there. The adding ones clip to the destination and never
 * grow it, so callers size it first. Layers may sum past 1 until Normalize sets the peak.
 * Biquad::Set and SawBlep serve per-sample loops instead.
 */
#include "dsp.h"

#include <algorithm>

namespace soundgen {

void Biquad::Set(Kind kind, double hz, double q) {
  // The cap, 9922.5 Hz, stays below half the sample rate; the floor on q keeps alpha's division
  // finite.
  hz = std::clamp(hz, 5.0, 0.45 * kSampleRate);
  q = std::max(q, 0.05);
  double w = kTwoPi * hz / kSampleRate;
  double c = std::cos(w), alpha = std::sin(w) / (2 * q);
  double a0 = 1 + alpha;
  switch (kind) {
    case Kind::LowPass:
      b0_ = (1 - c) / 2;
      b1_ = 1 - c;
      b2_ = (1 - c) / 2;
      break;
    case Kind::HighPass:
      b0_ = (1 + c) / 2;
      b1_ = -(1 + c);
      b2_ = (1 + c) / 2;
      break;
    case Kind::BandPass:
      b0_ = alpha;
      b1_ = 0;
      b2_ = -alpha;
      break;
  }
  // Process has no a0 term, so it is divided out here.
  b0_ /= a0;
  b1_ /= a0;
  b2_ /= a0;
  a1_ = -2 * c / a0;
  a2_ = (1 - alpha) / a0;
}

float SawBlep(double phase, double inc) {
  double v = 2 * phase - 1;
  // Rounds the jump over one sample each side: at phase 0, -1 becomes 0, and just below 1, +1 also
  // nears 0.
  if (phase < inc) {
    double t = phase / inc;
    v -= t + t - t * t - 1;
  } else if (phase > 1 - inc) {
    double t = (phase - 1) / inc;
    v -= t * t + t + t + 1;
  }
  return static_cast<float>(v);
}

void Mix(Buffer& dst, const Buffer& src, int at, float gain) {
  for (size_t i = 0; i < src.size(); ++i) {
    long j = at + static_cast<long>(i);
    if (j < 0) continue;
    if (j >= static_cast<long>(dst.size())) break;
    dst[j] += gain * src[i];
  }
}

void AddMode(Buffer& dst, int at, double hz, double decaySeconds, float amp, double phase,
             double attackSeconds) {
  // Skips partials near half the sample rate, which would alias: 2093 * 5.43 = 11365 Hz exceeds
  // 10584.
  if (hz >= 0.48 * kSampleRate) return;
  // After seven decay times the envelope is about 0.001.
  int n = std::min(static_cast<int>(dst.size()) - at, Samples(decaySeconds * 7));
  double w = kTwoPi * hz / kSampleRate;
  for (int i = std::max(0, -at); i < n; ++i) {
    double t = Time(i);
    double env = std::exp(-t / decaySeconds) * (attackSeconds > 0 ? 1 - std::exp(-t / attackSeconds) : 1);
    dst[at + i] += static_cast<float>(amp * env * std::sin(w * i + phase));
  }
}

void AddNoiseBurst(Buffer& dst, Rng& rng, int at, double attack, double decay, float amp, Biquad* filter) {
  int n = std::min(static_cast<int>(dst.size()) - at, Samples(attack + decay * 7));
  for (int i = 0; i < n; ++i) {
    double t = Time(i);
    double env = t < attack ? t / attack : std::exp(-(t - attack) / decay);
    // Drawn and filtered even before the buffer's start, so a clipped burst keeps its sequence and
    // filter state.
    float x = rng.Noise();
    if (filter) x = filter->Process(x);
    if (at + i >= 0) dst[at + i] += static_cast<float>(amp * env) * x;
  }
}

void Normalize(Buffer& b, float peak) {
  float m = 0;
  for (float v : b) m = std::max(m, std::fabs(v));
  if (m <= 0) return;
  float g = peak / m;
  for (float& v : b) v *= g;
}

void FadeEdges(Buffer& b, double inSeconds, double outSeconds) {
  int in = std::min<int>(Samples(inSeconds), static_cast<int>(b.size()));
  int out = std::min<int>(Samples(outSeconds), static_cast<int>(b.size()));
  for (int i = 0; i < in; ++i) b[i] *= static_cast<float>(i) / in;
  for (int i = 0; i < out; ++i) b[b.size() - 1 - i] *= static_cast<float>(i) / out;
}

void Saturate(Buffer& b, float drive) {
  // Output stays within 1 / drive, so callers normalise again.
  for (float& v : b) v = std::tanh(drive * v) / drive;
}

void TrimTail(Buffer& b, float threshold, double minSeconds) {
  float m = 0;
  for (float v : b) m = std::max(m, std::fabs(v));
  size_t keep = b.size();
  while (keep > static_cast<size_t>(Samples(minSeconds)) && std::fabs(b[keep - 1]) < threshold * m) --keep;
  // Leaves up to 441 samples after the cut; a silent buffer keeps its length.
  b.resize(std::min(b.size(), keep + static_cast<size_t>(Samples(0.02))));
}

}  // namespace soundgen
