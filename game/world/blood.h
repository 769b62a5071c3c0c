#pragma once
// Blood effects and the blood-colour option.
//
// Each blood effect (a particle emitter the ragdoll limbs take from the pool) carries a Blood: it colours
// the copy once, when the copy is made, after the player's option (dark or red), keeps the class-wide count
// of effects enabled now, and hands the effect back to the pool as soon as no camera sees it.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/render/particles.h"

namespace game {

class Blood : public platform::Behaviour {
 public:
  /// The range used when the option is dark: element 0 as designed; element 1 becomes a random dark
  /// grey when the copy is made.
  std::vector<platform::Color> blackColor = std::vector<platform::Color>(2, platform::Color{0, 0, 0, 0});
  /// Both ranges hold two colours (shorter ones are padded with transparent black at creation).
  /// The range used when the option is red: the emitter's own start-colour range, read at creation.
  std::vector<platform::Color> redColor = std::vector<platform::Color>(2, platform::Color{0, 0, 0, 0});
  /// The copy's own emitter.
  platform::Ref<platform::ParticleEmitter> particle;

  /// Blood effects enabled now (the limbs stop bleeding above 137). The pool resets it at start-up.
  static inline int countParticleSys = 0;

  /// "colorBlood": 0 dark, any other value red; 0 when absent.
  static int currentColor();
  /// Writes "colorBlood" and flushes.
  static void SetCurrentColor(int color);
  /// The garage's blood switch: writes 1 unless the current value is 1, else 0; flushes.
  static void ToggleColor();

  /// Applies the option's range to the emitter's start colour (called at creation).
  void SwitchColor();

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  /// Back to the pool 0.01 s later.
  void OnInvisible() override;

  /// The dark grey drawn for blackColor[1]: g, g, g with g in this range.
  static constexpr float kGreyMin = 0.1f;
  static constexpr float kGreyMax = 0.28f;
};

}  // namespace game
