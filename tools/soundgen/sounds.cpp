#include "sounds.h"

#include <algorithm>
#include <array>
#include <functional>

namespace soundgen {
namespace {

using Fn = std::function<double(double)>;

uint64_t Fnv1a(const std::string& s) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

double Smooth(double x) {
  x = std::clamp(x, 0.0, 1.0);
  return x * x * (3 - 2 * x);
}

// ---------------------------------------------------------------------------------------------
// Engines. A four-stroke engine is a train of combustion pulses, one per cylinder firing,
// through the exhaust's resonances. The pulse train makes the harmonics of the firing frequency;
// per-cylinder differences add the half orders of a real engine; per-firing jitter the roughness.

struct EngineVoice {
  int cylinders = 4;
  double idleRpm = 900;
  double pulseDecay = 0.004;  // seconds
  double exhaustHz = 110, exhaustQ = 3;
  double mechHz = 420, mechQ = 4;
  double brightness = 2000;  // low-pass of the direct sound at idle
  float roughness = 0.12f;   // per-firing amplitude jitter
  float imbalance = 0.1f;    // fixed per-cylinder spread
  float clatter = 0.2f;      // noise in each firing (valve and injector tick)
  float drive = 1.6f;
  float uneven = 0.0f;  // firing interval offsets (cross-plane V8 burble)
};

const EngineVoice kCarEngines[3] = {
    // 1: a small four-cylinder hatchback
    {4, 900, 0.0045, 115, 3.0, 430, 4.0, 2200, 0.10f, 0.08f, 0.22f, 1.6f, 0.0f},
    // 2: a V8 muscle car, deep and lumpy
    {8, 720, 0.006, 72, 2.5, 260, 3.0, 1500, 0.16f, 0.22f, 0.12f, 2.2f, 0.16f},
    // 3: a six-cylinder diesel truck with injector clatter
    {6, 680, 0.0025, 95, 2.2, 760, 5.0, 2600, 0.12f, 0.1f, 0.55f, 1.8f, 0.0f},
};
// The enemy vehicles: a rough two-cylinder buggy.
const EngineVoice kEnemyEngine = {2, 1150, 0.005, 140, 3.5, 520, 3.0, 2400, 0.2f, 0.25f, 0.3f, 2.4f, 0.1f};

struct Firing {
  int at;
  float amp;
};

// Adds one combustion pulse (a smooth bump plus a tick of noise) at `at`, wrapping around the
// buffer when `wrap` is set so a loop's last firings ring into its start.
void AddFiring(Buffer& exc, Rng& rng, const EngineVoice& v, int at, float amp, bool wrap) {
  int n = Samples(v.pulseDecay * 8);
  int size = static_cast<int>(exc.size());
  double rise = 0.0004;
  for (int m = 0; m < n; ++m) {
    int j = at + m;
    if (wrap) j %= size;
    if (j >= size) break;
    double t = Time(m);
    double bump = std::exp(-t / v.pulseDecay) - std::exp(-t / rise);
    double tick = std::exp(-t / 0.0012) * rng.Noise() * v.clatter;
    exc[j] += static_cast<float>(amp * (bump + tick));
  }
}

struct EngineBody {
  Biquad exhaust, mech, direct, dc;
  explicit EngineBody(const EngineVoice& v)
      : exhaust(BandPass(v.exhaustHz, v.exhaustQ)),
        mech(BandPass(v.mechHz, v.mechQ)),
        direct(LowPass(v.brightness)),
        dc(HighPass(28)) {}
  float Process(float x) {
    return dc.Process(1.6f * exhaust.Process(x) + 0.45f * mech.Process(x) + 0.5f * direct.Process(x));
  }
};

std::array<float, 8> CylinderGains(const EngineVoice& v, Rng& rng) {
  std::array<float, 8> g{};
  for (auto& x : g) x = 1.0f + v.imbalance * rng.Noise();
  return g;
}
std::array<double, 8> CylinderOffsets(const EngineVoice& v, Rng& rng) {
  std::array<double, 8> o{};
  for (auto& x : o) x = v.uneven * rng.Noise();
  return o;
}

// A seamless idle loop: a whole number of engine cycles (two crank turns) of a whole number of
// samples each. Everything in it is periodic over the loop, and the filters run over it three
// times around so their state at the end is their state at the start.
Buffer EngineIdleLoop(const EngineVoice& v, Rng& rng, double approxSeconds) {
  int period = static_cast<int>(std::lround(kSampleRate * 120.0 / v.idleRpm));  // one engine cycle
  int cycles = std::max(1, static_cast<int>(std::lround(approxSeconds * kSampleRate / period)));
  int size = period * cycles;
  auto gains = CylinderGains(v, rng);
  auto offsets = CylinderOffsets(v, rng);
  Buffer exc(size, 0.0f);
  for (int j = 0; j < cycles; ++j) {
    for (int c = 0; c < v.cylinders; ++c) {
      int at = j * period + static_cast<int>(std::lround((c + offsets[c]) * period / v.cylinders));
      float amp = gains[c] * (1.0f + v.roughness * rng.Noise());
      AddFiring(exc, rng, v, (at + size) % size, amp, true);
    }
  }
  EngineBody body(v);
  Buffer out(size);
  for (int pass = 0; pass < 3; ++pass) {
    for (int i = 0; i < size; ++i) out[i] = body.Process(exc[i]);
  }
  // Begin between two firings rather than on one; turning a periodic buffer keeps it seamless.
  std::rotate(out.begin(), out.begin() + period / v.cylinders / 2, out.end());
  Normalize(out, 1.0f);
  Saturate(out, v.drive);
  Normalize(out, 0.7f);
  return out;
}

// An engine whose speed and load change over time: rpm(t), firing strength amp(t) and
// load(t) 0..1 (opens up the sound and adds intake roar).
Buffer EngineRun(const EngineVoice& v, Rng& rng, double seconds, const Fn& rpm, const Fn& amp,
                 const Fn& load) {
  int size = Samples(seconds);
  auto gains = CylinderGains(v, rng);
  auto offsets = CylinderOffsets(v, rng);
  Buffer exc(size, 0.0f);
  double phase = 0;  // in firings
  int fired = 0;
  for (int i = 0; i < size; ++i) {
    double t = Time(i);
    double firingHz = rpm(t) / 120.0 * v.cylinders;
    phase += firingHz / kSampleRate;
    while (phase >= fired + 0.5 * offsets[fired % v.cylinders]) {
      int c = fired % v.cylinders;
      float a = static_cast<float>(amp(t)) * gains[c] * (1.0f + v.roughness * rng.Noise());
      if (a > 0) AddFiring(exc, rng, v, i, a, false);
      ++fired;
    }
  }
  EngineBody body(v);
  Biquad intake = BandPass(900, 1.2);
  Buffer out(size);
  for (int i = 0; i < size; ++i) {
    double t = Time(i);
    double l = load(t);
    if (i % 32 == 0) {
      double ratio = rpm(t) / v.idleRpm;
      body.direct.Set(Biquad::Kind::LowPass, v.brightness * (1 + 0.8 * l) * (0.8 + 0.2 * ratio), 0.7071);
      intake.Set(Biquad::Kind::BandPass, 700 + 260 * ratio, 1.4);
    }
    out[i] = body.Process(exc[i]) + static_cast<float>(0.06 * l * amp(t)) * intake.Process(rng.Noise());
  }
  Normalize(out, 1.0f);
  Saturate(out, v.drive);
  return out;
}

Buffer EngineStart(const EngineVoice& v, Rng& rng) {
  const double crankRpm = 230, catchAt = 0.72, flareAt = 1.0, seconds = 2.4;
  const double flareRpm = v.idleRpm * 2.3;
  Fn rpm = [=](double t) {
    if (t < catchAt) return crankRpm * (1 + 0.08 * std::sin(kTwoPi * 1.3 * t));
    if (t < flareAt) return crankRpm + (flareRpm - crankRpm) * Smooth((t - catchAt) / (flareAt - catchAt));
    return v.idleRpm + (flareRpm - v.idleRpm) * std::exp(-(t - flareAt) / 0.32);
  };
  // Cranking: only weak compression puffs; the first firings catch irregularly.
  Fn amp = [=](double t) { return t < catchAt ? 0.22 : 0.6 + 0.6 * Smooth((t - catchAt) / 0.12); };
  Fn load = [=](double t) { return t < catchAt ? 0.0 : std::exp(-(t - catchAt) / 0.5); };
  Buffer out = EngineRun(v, rng, seconds, rpm, amp, load);
  for (float& s : out) s *= 0.85f;

  // The starter motor: a geared whine that sags on each compression stroke.
  double compressionHz = crankRpm / 120.0 * v.cylinders;
  double phase = 0, whinePhase = 0;
  Biquad gear = BandPass(700, 2.0);
  int until = Samples(catchAt + 0.12);
  for (int i = 0; i < until; ++i) {
    double t = Time(i);
    double stroke = 0.5 + 0.5 * std::cos(kTwoPi * compressionHz * t);
    double hz = 165 * (1 - 0.16 * stroke * stroke);
    phase = std::fmod(phase + hz / kSampleRate, 1.0);
    whinePhase = std::fmod(whinePhase + hz * 6.9 / kSampleRate, 1.0);
    double env = Smooth(t / 0.04) * (1 - Smooth((t - catchAt) / 0.12)) * (0.75 + 0.25 * (1 - stroke));
    float saw = SawBlep(phase, hz / kSampleRate);
    out[i] += static_cast<float>(
        env * (0.22 * gear.Process(saw) + 0.08 * saw + 0.05 * std::sin(kTwoPi * whinePhase)));
  }
  // The pinion disengaging: a short metallic clack.
  int clack = Samples(catchAt + 0.1);
  AddMode(out, clack, 1870, 0.018, 0.25f);
  AddMode(out, clack, 3120, 0.011, 0.15f);
  FadeEdges(out, 0.005, 0.3);
  Normalize(out, 0.85f);
  return out;
}

Buffer EngineAcceleration(const EngineVoice& v, Rng& rng) {
  const double seconds = 2.0;
  Fn rpm = [=](double t) { return v.idleRpm * AccelerationRpmRatio(t); };
  Fn amp = [](double t) { return 0.9 + 0.4 * Smooth(t / 0.15); };
  Fn load = [](double t) { return 0.4 + 0.6 * Smooth(t / 0.2); };
  Buffer out = EngineRun(v, rng, seconds, rpm, amp, load);
  FadeEdges(out, 0.02, 0.4);
  Normalize(out, 0.85f);
  return out;
}

Buffer EnginePushOff(const EngineVoice& v, Rng& rng) {
  const double seconds = 1.4;
  Fn rpm = [=](double t) {
    double blip = 2.6 * Smooth(t / 0.18);
    double lug = t < 0.2 ? 0 : 0.9 * Smooth((t - 0.2) / 0.2) - 0.5 * Smooth((t - 0.4) / 1.0);
    return v.idleRpm * (1 + blip - lug);
  };
  Fn amp = [](double t) { return 1.0 + 0.3 * Smooth((t - 0.2) / 0.1); };
  Fn load = [](double t) { return t < 0.2 ? 0.6 : 1.0; };
  Buffer out = EngineRun(v, rng, seconds, rpm, amp, load);
  for (float& s : out) s *= 0.8f;
  // The clutch biting: a low clunk.
  int bite = Samples(0.2);
  AddMode(out, bite, 68, 0.07, 0.45f);
  Biquad thud = LowPass(300);
  AddNoiseBurst(out, rng, bite, 0.001, 0.03, 0.3f, &thud);
  // Tyres scrubbing and chirping on the ground, and grit thrown up.
  Biquad chirp = BandPass(2100, 6);
  for (int i = Samples(0.2); i < Samples(0.8); ++i) {
    double t = Time(i) - 0.2;
    if (i % 32 == 0) chirp.Set(Biquad::Kind::BandPass, 2100 + 180 * std::sin(kTwoPi * 9 * t), 6);
    double env = Smooth(t / 0.05) * (1 - Smooth((t - 0.25) / 0.35));
    out[i] += static_cast<float>(0.35 * env) * chirp.Process(rng.Noise());
  }
  for (int k = 0; k < 28; ++k) {
    Biquad grit = HighPass(2500);
    float when = rng.Range(0.22f, 1.0f);
    float level = rng.Range(0.05f, 0.15f);
    AddNoiseBurst(out, rng, Samples(when), 0.0002, 0.0015, level, &grit);
  }
  FadeEdges(out, 0.005, 0.3);
  Normalize(out, 0.85f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Hits.

// A heavy blow on a body: a low thump that drops in pitch, a burst of dull noise, the ringing
// of a panel, and the click of the first contact.
Buffer Impact(Rng& rng, double thumpHz, double panelHz, double dullness, double seconds) {
  Buffer out(Samples(seconds), 0.0f);
  double phase = 0;
  for (int i = 0; i < static_cast<int>(out.size()); ++i) {
    double t = Time(i);
    double hz = thumpHz * (0.6 + 0.4 * std::exp(-t / 0.05));
    phase += hz / kSampleRate;
    out[i] += static_cast<float>(0.8 * std::exp(-t / 0.075) * Smooth(t / 0.002) * std::sin(kTwoPi * phase));
  }
  Biquad body = LowPass(dullness, 0.9);
  AddNoiseBurst(out, rng, 0, 0.001, 0.05, 0.9f, &body);
  Biquad panel = BandPass(panelHz, 7);
  AddNoiseBurst(out, rng, 0, 0.001, 0.12, 1.6f, &panel);
  Biquad click = HighPass(3000);
  AddNoiseBurst(out, rng, 0, 0.0002, 0.002, 0.5f, &click);
  // Something rattles after the blow.
  for (int k = 0; k < 3; ++k) {
    Biquad rattle = BandPass(rng.Range(600, 1400), 5);
    float when = rng.Range(0.06f, 0.2f);
    float level = rng.Range(0.1f, 0.25f);
    AddNoiseBurst(out, rng, Samples(when), 0.0005, 0.01, level, &rattle);
  }
  Saturate(out, 1.5f);
  FadeEdges(out, 0.0005, 0.08);
  Normalize(out, 0.92f);
  return out;
}

// Struck metal: inharmonic partials (a bar's and a plate's modes), each with a slightly
// detuned twin so it shimmers, higher ones dying faster; a sharp strike on top.
Buffer Clang(Rng& rng, double baseHz, double ring, double seconds) {
  static const double kRatios[] = {1.0, 2.32, 2.76, 4.25, 5.40, 6.63, 8.93};
  Buffer out(Samples(seconds), 0.0f);
  for (int k = 0; k < 7; ++k) {
    double hz = baseHz * kRatios[k] * (1 + 0.02 * rng.Noise());
    double decay = ring / (1 + 0.7 * k);
    float amp = static_cast<float>(0.8 / (1 + 0.5 * k));
    AddMode(out, 0, hz, decay, amp, rng.Uniform() * kTwoPi);
    AddMode(out, 0, hz * 1.0035, decay * 0.9, amp * 0.6f, rng.Uniform() * kTwoPi);
  }
  Biquad strike = HighPass(1800);
  AddNoiseBurst(out, rng, 0, 0.0002, 0.006, 1.2f, &strike);
  AddMode(out, 0, 90, 0.05, 0.5f);
  FadeEdges(out, 0.0005, 0.2);
  Normalize(out, 0.9f);
  return out;
}

// One crack of wood: a snap of bright noise and the knock of the plank's modes.
void AddCrack(Buffer& out, Rng& rng, int at, float amp) {
  Biquad snap = BandPass(rng.Range(1400, 3200), 1.4);
  AddNoiseBurst(out, rng, at, 0.0008, rng.Range(0.006f, 0.02f), 1.6f * amp, &snap);
  Biquad fibre = HighPass(4000);
  AddNoiseBurst(out, rng, at, 0.0003, 0.003, 0.6f * amp, &fibre);
  for (int m = 0; m < 3; ++m) {
    float hz = rng.Range(170, 520);
    float decay = rng.Range(0.03f, 0.08f);
    AddMode(out, at, hz, decay, 0.5f * amp / (1 + m));
  }
}

// A small piece landing: a dull knock.
void AddKnock(Buffer& out, Rng& rng, int at, float amp, double lowHz, double highHz) {
  float hz = rng.Range(lowHz, highHz);
  float decay = rng.Range(0.015f, 0.045f);
  AddMode(out, at, hz, decay, amp);
  Biquad dull = LowPass(rng.Range(800, 2000));
  AddNoiseBurst(out, rng, at, 0.0005, 0.008, amp * 0.6f, &dull);
}

Buffer WoodBreak(Rng& rng, int cracks, double seconds) {
  Buffer out(Samples(seconds), 0.0f);
  AddCrack(out, rng, 0, 1.0f);
  double t = 0;
  for (int k = 1; k < cracks; ++k) {
    t += rng.Range(0.02f, 0.07f);
    AddCrack(out, rng, Samples(t), rng.Range(0.3f, 0.8f));
  }
  for (int k = 0; k < 14; ++k) {  // splinters
    Biquad splinter = HighPass(3000);
    float when = rng.Range(0.05f, 0.6f);
    float level = rng.Range(0.05f, 0.2f);
    AddNoiseBurst(out, rng, Samples(when), 0.0002, 0.002, level, &splinter);
  }
  for (int k = 0; k < 5; ++k) {
    float when = rng.Range(0.35f, seconds - 0.2);
    float level = rng.Range(0.2f, 0.5f);
    AddKnock(out, rng, Samples(when), level, 200, 600);
  }
  Saturate(out, 1.3f);
  FadeEdges(out, 0.0005, 0.1);
  Normalize(out, 0.92f);
  return out;
}

// A tower coming down: a long rumble, the first great crack, then a shower of debris that
// thins out.
Buffer TowerCollapse(Rng& rng, double seconds, int debris) {
  int size = Samples(seconds);
  Buffer out(size, 0.0f);
  Biquad rumble1 = LowPass(110, 0.9), rumble2 = LowPass(110, 0.9);
  Biquad groan = BandPass(170, 4);
  for (int i = 0; i < size; ++i) {
    double t = Time(i);
    double env = Smooth(t / 0.35) * (t < 1.4 ? 1 : std::exp(-(t - 1.4) / 0.55));
    float n = rng.Noise();
    float r = rumble2.Process(rumble1.Process(n));
    out[i] += static_cast<float>(
        env * (5.0 * r + 0.6 * groan.Process(n) * (0.5 + 0.5 * std::sin(kTwoPi * 0.7 * t))));
  }
  AddCrack(out, rng, 0, 1.2f);
  AddCrack(out, rng, Samples(0.05), 0.9f);
  AddCrack(out, rng, Samples(0.16), 0.7f);
  for (int k = 0; k < debris; ++k) {
    double u = rng.Uniform();
    double t = 0.1 + (seconds - 0.6) * u * u;  // dense early, sparse late
    float amp = static_cast<float>(rng.Range(0.15f, 0.6f) * (1.1 - u));
    if (rng.Uniform() < 0.7) {
      AddKnock(out, rng, Samples(t), amp, 150, 700);
    } else {
      AddCrack(out, rng, Samples(t), amp * 0.6f);
    }
  }
  Saturate(out, 1.4f);
  FadeEdges(out, 0.001, 0.4);
  Normalize(out, 0.92f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Voices. A band-limited glottal buzz whose pitch follows a contour with vibrato and jitter,
// plus breath noise, through three formant resonators that sweep from one vowel to another.

struct Vowel {
  double f1, f2, f3;
};
constexpr Vowel kA{800, 1200, 2800}, kAe{700, 1700, 2600}, kO{520, 900, 2500}, kU{380, 820, 2400},
    kE{560, 1850, 2650};

struct VoiceSpec {
  double f0;  // pitch at the peak of the cry
  double seconds;
  Vowel from, to;
  double formantScale = 1.0;  // shorter throats (higher voices) have higher formants
  double vibratoHz = 6, vibratoDepth = 0.04;
  double attackRise = 0.25;  // how far below the peak the cry starts (fraction)
  double fall = 0.3;         // how far the pitch falls by the end (fraction)
  float breath = 0.15f;
  float growl = 0.0f;  // period doubling and rasp of a torn throat
  float drive = 1.8f;
};

Buffer Voice(Rng& rng, const VoiceSpec& s) {
  int size = Samples(s.seconds);
  Buffer out(size, 0.0f);
  Biquad f1, f2, f3;
  Biquad breathHp = HighPass(900);
  OnePole tilt(3200);
  double phase = 0, sub = 0, jitter = 0, rasp = 0;
  for (int i = 0; i < size; ++i) {
    double t = Time(i), u = t / s.seconds;
    double contour =
        1 - s.attackRise * (1 - Smooth(t / 0.14)) - s.fall * std::pow(Smooth((u - 0.55) / 0.45), 1.3);
    double vib = s.vibratoDepth * Smooth((t - 0.12) / 0.2) * std::sin(kTwoPi * s.vibratoHz * t);
    jitter = 0.995 * jitter + 0.0015 * rng.Noise();
    double hz = s.f0 * contour * (1 + vib + jitter);
    double inc = hz / kSampleRate;
    phase += inc;
    if (phase >= 1) {
      phase -= 1;
      sub = 1 - sub;  // alternate periods differ for the growl
    }
    float glottal = -SawBlep(phase, inc);
    glottal *= static_cast<float>(1 + s.growl * (sub - 0.5) * 0.9);
    rasp = 0.9 * rasp + 0.1 * rng.Noise();
    glottal *= static_cast<float>(1 + s.growl * 4 * rasp);
    float excitation = tilt.Process(glottal) + s.breath * breathHp.Process(rng.Noise());
    if (i % 32 == 0) {
      double m = Smooth(u * 1.3);
      auto lerp = [&](double a, double b) { return (a + (b - a) * m) * s.formantScale; };
      f1.Set(Biquad::Kind::BandPass, lerp(s.from.f1, s.to.f1), lerp(s.from.f1, s.to.f1) / 110);
      f2.Set(Biquad::Kind::BandPass, lerp(s.from.f2, s.to.f2), lerp(s.from.f2, s.to.f2) / 140);
      f3.Set(Biquad::Kind::BandPass, lerp(s.from.f3, s.to.f3), lerp(s.from.f3, s.to.f3) / 200);
    }
    float voiced =
        1.0f * f1.Process(excitation) + 0.75f * f2.Process(excitation) + 0.4f * f3.Process(excitation);
    double env = Smooth(t / 0.05) * (1 - Smooth((t - (s.seconds - 0.3)) / 0.3)) *
                 (0.85 + 0.15 * std::sin(kTwoPi * 2.1 * t));
    out[i] = static_cast<float>(env) * voiced;
  }
  Normalize(out, 1.0f);
  Saturate(out, s.drive);
  FadeEdges(out, 0.003, 0.05);
  Normalize(out, 0.9f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Guns and bullets.

// A shot: the supersonic crack, the muzzle blast, a low thump, and the echo of the place.
Buffer Shot(Rng& rng, double thumpHz, double blastDecay, double echoDelay, double seconds, bool action) {
  Buffer out(Samples(seconds), 0.0f);
  Biquad crack = HighPass(1200);
  AddNoiseBurst(out, rng, 0, 0.0003, 0.011, 2.2f, &crack);
  Biquad blast = LowPass(2600, 0.8);
  AddNoiseBurst(out, rng, 0, 0.0005, blastDecay, 1.4f, &blast);
  double phase = 0;
  for (int i = 0; i < Samples(0.5); ++i) {
    double t = Time(i);
    phase += thumpHz * (0.55 + 0.45 * std::exp(-t / 0.03)) / kSampleRate;
    out[i] += static_cast<float>(0.55 * std::exp(-t / 0.05) * Smooth(t / 0.001) * std::sin(kTwoPi * phase));
  }
  Biquad tail = LowPass(900);
  AddNoiseBurst(out, rng, Samples(0.01), 0.02, 0.22, 0.22f, &tail);
  Buffer dry = out;
  Biquad echoTone = LowPass(1500);
  for (float& v : dry) v = echoTone.Process(v);
  Mix(out, dry, Samples(echoDelay), 0.28f);
  Mix(out, dry, Samples(echoDelay * 2.3), 0.12f);
  if (action) {  // the car gun's bolt cycling
    AddMode(out, Samples(0.07), 3900, 0.006, 0.25f);
    AddMode(out, Samples(0.07), 2650, 0.01, 0.2f);
    AddMode(out, Samples(0.12), 3400, 0.008, 0.3f);
    AddMode(out, Samples(0.12), 5100, 0.005, 0.15f);
  }
  Saturate(out, 2.2f);
  FadeEdges(out, 0.0002, 0.15);
  Normalize(out, 0.95f);
  return out;
}

// A ricochet: a metallic ping where the bullet strikes, then the whine of the tumbling bullet
// falling in pitch as it flies off.
Buffer Ricochet(Rng& rng, double startHz, double endHz, double seconds) {
  int size = Samples(seconds);
  Buffer out(size, 0.0f);
  for (int k = 0; k < 4; ++k) {
    float hz = rng.Range(2200, 4800);
    float decay = rng.Range(0.015f, 0.04f);
    AddMode(out, 0, hz, decay, 0.18f);
  }
  Biquad hit = HighPass(2000);
  AddNoiseBurst(out, rng, 0, 0.0002, 0.004, 0.9f, &hit);
  Biquad air = BandPass(startHz, 14);
  double phase = 0, tumbleHz = rng.Range(28, 55);
  for (int i = 0; i < size; ++i) {
    double t = Time(i), u = t / seconds;
    double hz = endHz + (startHz - endHz) * std::exp(-t / (seconds * 0.45));
    hz *= 1 + 0.018 * std::sin(kTwoPi * tumbleHz * t);
    phase += hz / kSampleRate;
    double env = Smooth((t - 0.01) / 0.03) * std::pow(1 - u, 1.6) *
                 (0.8 + 0.2 * std::sin(kTwoPi * tumbleHz * 0.5 * t));
    if (i % 16 == 0) air.Set(Biquad::Kind::BandPass, hz, 14);
    double tone = std::sin(kTwoPi * phase) + 0.25 * std::sin(2 * kTwoPi * phase);
    out[i] += static_cast<float>(env * (0.9 * tone + 1.5 * air.Process(rng.Noise())));
  }
  FadeEdges(out, 0.0002, 0.08);
  Normalize(out, 0.85f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// The saw: a motor buzz rich in harmonics, the teeth chattering, and the rasp of the cut that
// drags the motor down while it bites.
Buffer SawCut(Rng& rng, double motorHz, int teeth, double seconds) {
  int size = Samples(seconds);
  Buffer out(size, 0.0f);
  double phase = 0, tooth = 0;
  Biquad body = BandPass(motorHz * 4, 1.5);
  Biquad rasp = BandPass(2800, 1.8);
  Biquad chatter = BandPass(motorHz * teeth, 3);
  for (int i = 0; i < size; ++i) {
    double t = Time(i);
    double bite = Smooth((t - 0.12) / 0.1) * (1 - Smooth((t - (seconds - 0.3)) / 0.15));
    double hz = motorHz * (1 - 0.14 * bite) * (1 + 0.01 * std::sin(kTwoPi * 7 * t));
    double inc = hz / kSampleRate;
    phase += inc;
    if (phase >= 1) phase -= 1;
    tooth = std::fmod(tooth + inc * teeth, 1.0);
    float saw = SawBlep(phase, inc);
    float square = phase < 0.5 ? 1.0f : -1.0f;
    double toothPulse = std::pow(0.5 + 0.5 * std::cos(kTwoPi * tooth), 6);
    float n = rng.Noise();
    double buzz = 0.35 * saw + 0.12 * square + 0.6 * body.Process(saw);
    double cut = bite * toothPulse * (1.4 * rasp.Process(n) + 0.8 * chatter.Process(n));
    double whine = 0.08 * std::sin(kTwoPi * phase * 9);
    double env = Smooth(t / 0.05) * (1 - Smooth((t - (seconds - 0.15)) / 0.15));
    out[i] = static_cast<float>(env * (buzz + cut + whine));
  }
  for (int k = 0; k < 20; ++k) {  // grit flung off the blade
    Biquad grit = HighPass(3500);
    float when = rng.Range(0.15f, seconds - 0.3);
    float level = rng.Range(0.1f, 0.3f);
    AddNoiseBurst(out, rng, Samples(when), 0.0002, 0.002, level, &grit);
  }
  Saturate(out, 2.5f);
  FadeEdges(out, 0.002, 0.05);
  Normalize(out, 0.85f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Ambience.

// Wind over open ground: low rumbling noise with a whistle band, swelling in gusts. The gusts are
// sines whose periods divide the loop, and the half second that follows the loop is blended into
// its first, so the clip loops without a seam.
Buffer WindLoop(Rng& rng) {
  const double seconds = 4.0, blend = 0.5;
  const int n = Samples(seconds), overlap = Samples(blend);
  Buffer raw(n + overlap, 0.0f);
  Biquad rumble = LowPass(380), rumble2 = LowPass(380);
  Biquad whistle = BandPass(900, 2.5);
  const double phase1 = rng.Uniform(), phase2 = rng.Uniform();
  for (int i = 0; i < n + overlap; ++i) {
    double t = Time(i) / seconds;
    double gust = 0.65 + 0.25 * std::sin(kTwoPi * (t + phase1)) + 0.1 * std::sin(kTwoPi * (3 * t + phase2));
    float x = rng.Noise();
    double low = rumble2.Process(rumble.Process(x));
    double high = whistle.Process(x) * (gust - 0.45);
    raw[i] = static_cast<float>(gust * (1.6 * low + 0.35 * high));
  }
  // The loop is raw[0, n); its head is blended with what follows raw[n - 1], so the end runs on into
  // the start (and the filters' settling at the very start is faded out).
  Buffer out(raw.begin(), raw.begin() + n);
  for (int i = 0; i < overlap; ++i) {
    double w = static_cast<double>(i) / overlap;
    out[i] = static_cast<float>(w * raw[i] + (1 - w) * raw[n + i]);
  }
  Normalize(out, 0.5f);
  return out;
}

// ---------------------------------------------------------------------------------------------
// Interface.

// A bright rising bell arpeggio with a coin's glint.
Buffer PurchaseChime(Rng& rng) {
  Buffer out(Samples(1.4), 0.0f);
  const double notes[] = {1046.5, 1318.5, 1568.0, 2093.0};  // C6 E6 G6 C7
  const double partials[][2] = {{1.0, 1.0}, {2.0, 0.45}, {3.01, 0.22}, {4.17, 0.12}, {5.43, 0.06}};
  for (int n = 0; n < 4; ++n) {
    int at = Samples(0.075 * n);
    for (auto& p : partials)
      AddMode(out, at, notes[n] * p[0], 0.55 / p[0] + 0.1, static_cast<float>(p[1] * 0.5), 0, 0.002);
  }
  for (int k = 0; k < 6; ++k) {
    float hz = rng.Range(5200, 9500);
    float decay = rng.Range(0.03f, 0.07f);
    AddMode(out, Samples(0.02 * k), hz, decay, 0.12f);
  }
  FadeEdges(out, 0.001, 0.2);
  Normalize(out, 0.75f);
  return out;
}

// A crisp button tick.
Buffer UiClick(Rng& rng) {
  Buffer out(Samples(0.06), 0.0f);
  AddMode(out, 0, 2400, 0.004, 0.8f, 0, 0.0002);
  AddMode(out, 0, 950, 0.008, 0.5f, 0, 0.0003);
  Biquad tick = HighPass(4000);
  AddNoiseBurst(out, rng, 0, 0.0001, 0.0008, 0.6f, &tick);
  FadeEdges(out, 0.0001, 0.01);
  Normalize(out, 0.6f);
  return out;
}

}  // namespace

double AccelerationRpmRatio(double t) { return 1 + 2.3 * (1 - std::exp(-t / 0.55)); }

std::vector<Clip> GenerateAll(uint64_t seed) {
  std::vector<Clip> clips;
  // Each clip has its own random stream, so adding or changing one clip leaves the others alone.
  auto add = [&](std::string id, const std::function<Buffer(Rng&)>& make, bool loop = false) {
    Rng rng(seed ^ Fnv1a(id));
    clips.push_back(Clip{std::move(id), make(rng), loop});
  };
  for (int car = 0; car < 3; ++car) {
    const EngineVoice& v = kCarEngines[car];
    std::string n = std::to_string(car + 1);
    add(
        "engine_idle_" + n, [&](Rng& r) { return EngineIdleLoop(v, r, 1.2); }, true);
    add("engine_start_" + n, [&](Rng& r) { return EngineStart(v, r); });
    add("engine_accel_" + n, [&](Rng& r) { return EngineAcceleration(v, r); });
    add("engine_pushoff_" + n, [&](Rng& r) { return EnginePushOff(v, r); });
  }
  add(
      "enemy_engine", [](Rng& r) { return EngineIdleLoop(kEnemyEngine, r, 1.0); }, true);

  add(
      "ambience_wind", [](Rng& r) { return WindLoop(r); }, true);

  add("impact_1", [](Rng& r) { return Impact(r, 75, 340, 900, 0.6); });
  add("impact_2", [](Rng& r) { return Impact(r, 95, 520, 1400, 0.5); });
  add("impact_3", [](Rng& r) { return Impact(r, 60, 260, 700, 0.7); });
  add("impact_4", [](Rng& r) { return Impact(r, 110, 780, 2200, 0.45); });
  add("clang_1", [](Rng& r) { return Clang(r, 310, 0.9, 1.4); });
  add("clang_2", [](Rng& r) { return Clang(r, 455, 0.7, 1.2); });
  add("clang_3", [](Rng& r) { return Clang(r, 228, 1.2, 1.6); });

  add("obstacle_break_1", [](Rng& r) { return WoodBreak(r, 6, 1.0); });
  add("obstacle_break_2", [](Rng& r) { return WoodBreak(r, 4, 0.9); });
  add("obstacle_break_3", [](Rng& r) { return WoodBreak(r, 8, 1.2); });
  add("tower_collapse_1", [](Rng& r) { return TowerCollapse(r, 3.0, 60); });
  add("tower_collapse_2", [](Rng& r) { return TowerCollapse(r, 2.6, 45); });

  add("scream_1", [](Rng& r) { return Voice(r, {.f0 = 330, .seconds = 1.2, .from = kA, .to = kO}); });
  add("scream_2", [](Rng& r) {
    return Voice(r, {.f0 = 560,
                     .seconds = 1.4,
                     .from = kAe,
                     .to = kA,
                     .formantScale = 1.15,
                     .vibratoHz = 6.8,
                     .vibratoDepth = 0.05,
                     .fall = 0.2});
  });
  add("scream_3", [](Rng& r) {
    return Voice(r, {.f0 = 260,
                     .seconds = 0.9,
                     .from = kA,
                     .to = kU,
                     .vibratoHz = 5.2,
                     .attackRise = 0.35,
                     .fall = 0.45,
                     .breath = 0.25f,
                     .growl = 0.15f,
                     .drive = 2.4f});
  });
  add("scream_4", [](Rng& r) {
    return Voice(r, {.f0 = 470,
                     .seconds = 1.6,
                     .from = kE,
                     .to = kA,
                     .formantScale = 1.1,
                     .vibratoHz = 7.2,
                     .vibratoDepth = 0.06,
                     .fall = 0.35});
  });
  add("scream_5", [](Rng& r) {
    return Voice(r, {.f0 = 390,
                     .seconds = 1.0,
                     .from = kO,
                     .to = kAe,
                     .vibratoHz = 6.0,
                     .attackRise = 0.15,
                     .fall = 0.5,
                     .breath = 0.2f,
                     .drive = 2.0f});
  });
  add("fly_scream_1", [](Rng& r) {
    return Voice(r, {.f0 = 190,
                     .seconds = 2.0,
                     .from = kO,
                     .to = kA,
                     .vibratoHz = 4.0,
                     .vibratoDepth = 0.07,
                     .attackRise = 0.1,
                     .fall = 0.45,
                     .breath = 0.45f,
                     .growl = 0.5f,
                     .drive = 3.0f});
  });
  add("fly_scream_2", [](Rng& r) {
    return Voice(r, {.f0 = 150,
                     .seconds = 2.2,
                     .from = kU,
                     .to = kA,
                     .vibratoHz = 3.3,
                     .vibratoDepth = 0.09,
                     .attackRise = 0.05,
                     .fall = 0.5,
                     .breath = 0.5f,
                     .growl = 0.6f,
                     .drive = 3.2f});
  });
  add("fly_scream_3", [](Rng& r) {
    return Voice(r, {.f0 = 230,
                     .seconds = 1.7,
                     .from = kA,
                     .to = kO,
                     .vibratoHz = 4.6,
                     .vibratoDepth = 0.06,
                     .attackRise = 0.2,
                     .fall = 0.55,
                     .breath = 0.4f,
                     .growl = 0.45f,
                     .drive = 2.8f});
  });

  add("trooper_shot_1", [](Rng& r) { return Shot(r, 70, 0.035, 0.11, 0.7, false); });
  add("trooper_shot_2", [](Rng& r) { return Shot(r, 82, 0.028, 0.09, 0.6, false); });
  add("trooper_shot_3", [](Rng& r) { return Shot(r, 62, 0.045, 0.14, 0.8, false); });
  add("gun_shot", [](Rng& r) { return Shot(r, 48, 0.065, 0.12, 0.85, true); });
  add("ricochet_1", [](Rng& r) { return Ricochet(r, 3800, 1100, 0.6); });
  add("ricochet_2", [](Rng& r) { return Ricochet(r, 4300, 1400, 0.5); });
  add("ricochet_3", [](Rng& r) { return Ricochet(r, 3300, 900, 0.75); });

  add("saw_cut_1", [](Rng& r) { return SawCut(r, 135, 4, 1.3); });
  add("saw_cut_2", [](Rng& r) { return SawCut(r, 160, 3, 1.1); });

  add("purchase_chime", PurchaseChime);
  add("ui_click", UiClick);
  return clips;
}

}  // namespace soundgen
