#pragma once
// Slow motion: a dramatic moment slows the game to an eighth of its speed for 0.18 to 0.38 s of game
// time, then normal speed returns. One SlowMoManager lives in each level scene; other code only calls
// SlowMoManager::StartSlowMo().

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

namespace game {

class SlowMoManager : public platform::Behaviour {
 public:
  /// The current scene's manager (published at its first activation).
  static inline platform::Ref<SlowMoManager> inst;
  /// The time scale and fixed step to return to; taken from the first manager of the process (0 before).
  static inline float normalTime = 0;
  static inline float normalDeltaTime = 0;

  /// The factor applied to the time scale and to the fixed step.
  static constexpr float kFactor = 0.125f;
  /// The period's length in game time is drawn uniformly from this range.
  static constexpr float kMinSeconds = 0.18f;
  static constexpr float kMaxSeconds = 0.38f;

  /// Begins a period unless the time scale is below 1 already (slow motion or pause: neither deepened
  /// nor extended). Without an active manager in the scene nothing happens, so time is never left slowed.
  static void StartSlowMo();
  /// The routine that ends the period: waits the drawn time, then restores normalTime and
  /// normalDeltaTime.
  static platform::Routine SlowMoLifetime();

  void OnBegin() override;
};

}  // namespace game
