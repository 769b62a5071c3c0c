#pragma once
// One call that registers every component type of the game (and the engine types they use), for the
// app and for tests that load the game's own content.

namespace game {

/// Safe to call more than once.
void RegisterGameTypes();

}  // namespace game
