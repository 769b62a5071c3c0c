#pragma once
// Registration of the enemies' component types and the run report's enemy figures.

#include "platform/core/types.h"

namespace game {

/// Registers Enemy, Player, PoseBone and the limb components (StickPart, PlayerStickPart). Safe to
/// call more than once.
void RegisterEnemyTypes();

/// {"total", "downed", "active"} over every Enemy of the scene: all of them, switched off or not; the
/// downed ones; those whose root is still active.
platform::Json DumpEnemies();

/// {"driverHealth": currentHealthPoint, "driverDead": !isLive, "bulletHits": bulletHits} of the level's
/// driver; null without one.
platform::Json DumpDriver();

}  // namespace game
