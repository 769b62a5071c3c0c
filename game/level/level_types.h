#pragma once

namespace game {

/// Registers the level's component types (SlowMoManager) with the type registry. Safe to call more
/// than once.
void RegisterLevelTypes();

}  // namespace game
