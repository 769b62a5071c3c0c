#pragma once
// Every sound clip the game plays, synthesized: engines, impacts, breaking wood and towers,
// screams, shots, ricochets, saws and the interface sounds.

#include <cstdint>
#include <string>
#include <vector>

#include "dsp.h"

namespace soundgen {

inline constexpr uint64_t kDefaultSeed = 0x5C7A9D2153ull;

struct Clip {
  std::string id;     ///< the name the content refers to; the file is <id>.wav
  Buffer samples;     ///< mono, kSampleRate, -1..1
  bool loop = false;  ///< made to loop seamlessly (its last sample joins its first)
};

/// All clips, in a fixed order. The same seed always gives the same samples.
std::vector<Clip> GenerateAll(uint64_t seed = kDefaultSeed);

/// The engine's speed `t` seconds into a car's acceleration clip (engine_accel_N), as a multiple of
/// the speed its idle loop (engine_idle_N) runs at: the pitch the loop must play at to sound the same.
double AccelerationRpmRatio(double t);

}  // namespace soundgen
