#pragma once
// The level's bar of the driver's health. The driver's limbs redraw it through the class-wide
// PlayerStickPart::healthBar whenever the driver takes a hit.
//
// The bar image stretches over a frame (its anchors span the frame, its pivot is its centre); full
// health leaves it as designed, and lower health shortens it from its right end, its left end staying
// put. At zero health 8% of the designed width is left, so the bar never vanishes.

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/ui/widgets.h"

namespace game {

class Player;

class Healthbar : public platform::Behaviour {
 public:
  /// The coloured bar whose rect is resized.
  platform::Ref<platform::Image> bar;
  /// The length that health scales, in canvas units: 0.92 of the bar's width at first activation.
  float sizeX = 0;
  /// The driver, found on first activation.
  platform::Ref<Player> player;

  static constexpr float kKeptShare = 0.08f;

  /// Redraws the bar from the driver's current and full health: with s = sizeX * current / full, the
  /// bar's size delta becomes (s - sizeX, 0) and its anchored position ((s - sizeX) / 2, 0). Nothing
  /// without a bar or a driver; health below 0, or a full health that is not positive, shows as 0.
  void SetValue();

  /// Measures the bar, finds the driver and publishes this bar in PlayerStickPart::healthBar.
  void OnBegin() override;
};

/// The width of a rect in canvas units: from the last layout when there was one, else from its anchors
/// and size delta over its parents' widths (a canvas is its reference width wide).
float RectWidth(const platform::RectTransform& rect);

}  // namespace game
