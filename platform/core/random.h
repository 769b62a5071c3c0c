#pragma once
// The engine's one random source, seeded from the command line, so a seeded run repeats exactly.

#include <array>
#include <cstdint>

#include "platform/core/math.h"

namespace platform {

class Random {
 public:
  static void Seed(std::uint64_t seed);
  /// A float in [min, max], both ends included.
  static float Range(float min, float max);
  /// An int in [min, maxExclusive); min when the range is empty.
  static int Range(int min, int maxExclusive);
  /// An int in [min, max], both ends included.
  static int RangeInclusive(int min, int max);
  /// A float in [0, 1].
  static float Value();
  /// A point inside the unit circle, uniformly distributed over its area.
  static Vec2 InsideUnitCircle();
  static std::uint64_t NextBits();
  /// The generator's whole state, to carry a run's randomness over to a replay that starts mid-run.
  static std::array<std::uint64_t, 4> State();
  static void SetState(const std::array<std::uint64_t, 4>& state);
};

}  // namespace platform
