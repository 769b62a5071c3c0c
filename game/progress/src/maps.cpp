#include "game/progress/maps.h"

#include <stdexcept>
#include <string>

#include "game/common/prefs.h"
#include "game/progress/progress.h"
#include "game/progress/src/progress_state.h"
#include "platform/core/log.h"

namespace game {

namespace {
detail::ProgressState& Loaded() {
  EnsureProgressLoaded();
  return detail::State();
}

bool InRange(int i) { return i >= 0 && i < Maps::countMaps(); }
}  // namespace

int Maps::countMaps() {
  int n = detail::State().countMaps;
  if (n <= 0) throw std::logic_error("progress counts are not configured (ConfigureProgress)");
  return n;
}

const std::vector<bool>& Maps::unlocks() { return Loaded().maps.unlocks; }
const std::vector<bool>& Maps::completeness() { return Loaded().maps.completeness; }
const std::vector<int>& Maps::recordDamages() { return Loaded().maps.recordDamages; }

void Maps::InitProgress() {
  detail::ProgressState& s = detail::State();
  const int n = countMaps();
  s.maps.unlocks.assign(n, false);
  s.maps.unlocks[0] = true;
  s.maps.recordDamages.assign(n, 0);
  if (!s.completenessCreated) {
    s.maps.completeness.assign(n, false);
    s.completenessCreated = true;
  }
  s.mapsLoaded = true;
  Load();
}

void Maps::Load() {
  detail::ProgressState& s = detail::State();
  if (!s.mapsLoaded) return InitProgress();
  platform::Store& store = Prefs();
  if (!store.HasKey(keys::kMaps)) return;
  DecodeMaps(store.GetString(keys::kMaps), s.maps);
  // The first map is open from the first run and the game never closes a map.
  s.maps.unlocks[0] = true;
}

void Maps::Save() {
  detail::ProgressState& s = Loaded();
  platform::Store& store = Prefs();
  store.SetString(keys::kMaps,
                  KeepStoredTail(EncodeMaps(s.maps), s.maps.unlocks.size(), store.GetString(keys::kMaps)));
  FlushPrefs();
}

void Maps::Unlock(int i) {
  if (!InRange(i)) {
    platform::Log::Warning("Maps.Unlock: no map " + std::to_string(i));
    return;
  }
  Loaded().maps.unlocks[i] = true;
  Save();
}

void Maps::Completed(int i) {
  if (!InRange(i)) {
    platform::Log::Warning("Maps.Completed: no map " + std::to_string(i));
    return;
  }
  Loaded().maps.completeness[i] = true;
  Save();
}

bool Maps::GetUnlock(int i) { return InRange(i) && unlocks()[i]; }
bool Maps::GetAccess(int i) { return i > 0 && InRange(i) && completeness()[i - 1]; }
bool Maps::GetCompleted(int i) { return InRange(i) && completeness()[i]; }

int Maps::currentMap() {
  int index = Prefs().GetInt(keys::kCurMap, 0);
  return GetUnlock(index) ? index : 0;
}

void Maps::SetCurrentMap(int index) {
  Prefs().SetInt(keys::kCurMap, index);
  FlushPrefs();
}

}  // namespace game
