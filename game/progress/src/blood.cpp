/*
 * Keeps the blood colour choice in the saved preferences, reading it at each use and flushing
 * after each change.
 */
#include "game/progress/blood.h"

#include "game/common/prefs.h"
#include "game/progress/progress.h"

namespace game {

int Blood::currentColor() { return Prefs().GetInt(keys::kColorBlood, 0); }

void Blood::SetCurrentColor(int color) {
  Prefs().SetInt(keys::kColorBlood, color);
  FlushPrefs();
}

void Blood::ToggleColor() { SetCurrentColor(currentColor() == 1 ? 0 : 1); }

}  // namespace game
