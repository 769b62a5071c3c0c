#pragma once
// Registration of the destructible world's components and the run report's world section.

#include "platform/core/types.h"

namespace game {

/// Registers the obstacles, towers, blood effects, saws and scene helpers (and the pool's and the enemy
/// figures' types, the limbs among them).
/// Safe to call more than once.
void RegisterWorldTypes();

/// {"obstacles": {"total", "broken"}, "towers": {"total", "collapsed"}, "piecesSwitchedOff", "maxPieceSpeed",
///  "pool": {template name: {"instances", "active"}}, "bloodActive", "obstacleSounds", "towerSounds",
///  "enemies": {"total", "downed", "active"}}
/// over every obstacle and tower of the scene, switched off or not.
platform::Json DumpWorld();

}  // namespace game
