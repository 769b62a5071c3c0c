#pragma once
// Maps: the class-wide progress of the levels (open, completed, damage record) and the chosen map. The
// garage's map panel builds on this.

#include <vector>

#include "platform/core/behaviour.h"

namespace game {

class Maps : public platform::Behaviour {
 public:
  /// The number of maps, from ConfigureProgress. Throws std::logic_error when not configured.
  static int countMaps();
  /// One entry per map, loaded on first use.
  static const std::vector<bool>& unlocks();
  static const std::vector<bool>& completeness();
  static const std::vector<int>& recordDamages();

  /// A Maps' creation step: fresh open flags (map 0 open) and records (0); completion flags only the
  /// first time in the process (kept afterwards); then Load.
  static void InitProgress();
  /// Decodes "maps" into the three arrays if the key exists, else leaves them.
  static void Load();
  /// Encodes the three arrays into "maps" (keeping stored entries beyond countMaps) and flushes.
  static void Save();

  /// Opens map i and saves; does nothing (with a warning) outside 0..countMaps-1.
  static void Unlock(int i);
  /// Marks map i completed and saves; does nothing (with a warning) outside 0..countMaps-1.
  static void Completed(int i);
  /// Whether map i is open; false outside the maps.
  static bool GetUnlock(int i);
  /// Whether map i may be bought: map i - 1 is completed. False for map 0 and outside the maps.
  static bool GetAccess(int i);
  /// Whether map i is completed; false outside the maps.
  static bool GetCompleted(int i);

  /// The chosen map ("curMap"); a stored value outside the maps or naming a locked map reads as 0.
  static int currentMap();
  /// Writes "curMap" and flushes.
  static void SetCurrentMap(int index);
};

}  // namespace game
