#pragma once
// Blood: the blood-colour option. The blood effects themselves come with the world.

#include "platform/core/behaviour.h"

namespace game {

class Blood : public platform::Behaviour {
 public:
  /// "colorBlood": 0 dark, any other value red; 0 when absent.
  static int currentColor();
  /// Writes "colorBlood" and flushes.
  static void SetCurrentColor(int color);
  /// The garage's blood switch: writes 1 unless the current value is 1, else 0; flushes.
  static void ToggleColor();
};

}  // namespace game
