#pragma once

namespace game {

/// Registers the level's component types (UI, LevelManager, BehaviorCamera, CinematicTrigger,
/// SlowMoManager) with the type registry, and the engine types they refer to. Safe to call more than
/// once.
void RegisterLevelTypes();

}  // namespace game
