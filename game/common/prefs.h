#pragma once
// The game's way to the saved-progress store.
//
// The app opens one platform::Store and hands it over with SetPrefs() before any scene is built; tests
// hand over a Store on a temporary file. Game code reads and writes through Prefs() and makes every
// accessor write durable with FlushPrefs().
//
// A player action that changes several keys opens a SaveBatch around its writes: the flushes asked for
// inside it are held back and the store is saved once when the outermost batch ends, so both keys reach
// the file in one transaction (a kill keeps both or neither).

#include "platform/store/store.h"

namespace game {

/// Sets the store the game uses (nullptr: none). The store must outlive its use; it is not owned.
void SetPrefs(platform::Store* store);
/// Whether a store is set.
bool HasPrefs();
/// The store set by SetPrefs. Throws std::logic_error when none is set: reaching the store without one
/// is a mistake of the program (the app always sets it, tests set a store on a temporary file).
platform::Store& Prefs();

/// Saves the store now, or, inside a SaveBatch, when the outermost batch ends. A failing save is written
/// to the log (once, until a save succeeds again) and does not throw: the writes stay pending and the
/// next flush tries again.
void FlushPrefs();

/// Holds back FlushPrefs() calls until the outermost batch on the stack ends, then saves once if any
/// flush was asked for. Batches nest.
class SaveBatch {
 public:
  SaveBatch();
  ~SaveBatch();
  SaveBatch(const SaveBatch&) = delete;
  SaveBatch& operator=(const SaveBatch&) = delete;
};

}  // namespace game
