/*
 * Holds the unlock, completion and damage record of the maps and runs the buttons that buy and
 * choose them. Flag reads load the shared state on demand, while Unlock and Completed change one
 * flag and save the whole text. A BtnMap derives its index from its place on the pages and asks
 * the Maps object in the scene for its price. A click chooses an open map, or buys one whose
 * predecessor is completed, and then the active buttons redraw.
 */
#include "game/progress/maps.h"

#include <stdexcept>
#include <string>

#include "game/common/prefs.h"
#include "game/progress/progress.h"
#include "game/progress/src/progress_state.h"
#include "game/startup/language.h"
#include "platform/core/class_state.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"

namespace game {

namespace {
detail::ProgressState& Loaded() {
  EnsureProgressLoaded();
  return detail::State();
}

bool InRange(int i) { return i >= 0 && i < Maps::countMaps(); }

[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::Maps", [] { Maps::inst.reset(); });
}  // namespace

void Maps::OnCreate() {
  inst = platform::Ref<Maps>(this);
  // A mismatch is only logged; a button beyond the price list falls back to a price of 0.
  if (static_cast<int>(priceMaps.size()) != countMaps())
    platform::Log::Warning("Maps: " + std::to_string(priceMaps.size()) + " prices for " +
                           std::to_string(countMaps()) + " maps (settings.progress.countMaps)");
  InitProgress();
}

// Throws both without a Maps object and for an index outside the list; BtnMap::Initialize catches
// either case.
int Maps::GetPriceMap(int i) {
  Maps* maps = inst.get();
  if (!maps) throw std::out_of_range("no Maps in the scene");
  if (i < 0 || i >= static_cast<int>(maps->priceMaps.size()))
    throw std::out_of_range("no price for map " + std::to_string(i));
  return maps->priceMaps[i];
}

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
  // Completions are created once per state, so entering the garage again keeps those in memory,
  // while unlocks and records start from defaults before the load.
  if (!s.completenessCreated) {
    s.maps.completeness.assign(n, false);
    s.completenessCreated = true;
  }
  // Must precede Load, which calls back into InitProgress while the flag is false.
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
  // Entries stored for maps beyond the current count are carried over unchanged.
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

// Sets the completion flag alone. The next map is not opened by this; it becomes available to buy
// through GetAccess.
void Maps::Completed(int i) {
  if (!InRange(i)) {
    platform::Log::Warning("Maps.Completed: no map " + std::to_string(i));
    return;
  }
  Loaded().maps.completeness[i] = true;
  Save();
}

bool Maps::GetUnlock(int i) { return InRange(i) && unlocks()[i]; }
// Map i may be bought once map i - 1 is completed. Map 0 has no predecessor and gives false, but
// it is open from the start.
bool Maps::GetAccess(int i) { return i > 0 && InRange(i) && completeness()[i - 1]; }
bool Maps::GetCompleted(int i) { return InRange(i) && completeness()[i]; }

int Maps::currentMap() {
  int index = Prefs().GetInt(keys::kCurMap, 0);
  // A stored index that is locked or out of range reads as map 0, without changing the store.
  return GetUnlock(index) ? index : 0;
}

void Maps::SetCurrentMap(int index) {
  Prefs().SetInt(keys::kCurMap, index);
  FlushPrefs();
}

// ---- BtnMap

int BtnMap::IndexOf(const platform::SceneObject& button) {
  const platform::Transform& t = button.transform();
  int index = static_cast<int>(t.SiblingIndex());
  // Counts the places on the pages before this one, so it relies on those holding as many children
  // as this page. With 6 buttons a page, place 1 on page 2 gives 1 + 2 * 6 = 13.
  if (const platform::Transform* page = t.parent())
    index += static_cast<int>(page->SiblingIndex()) * static_cast<int>(page->childCount());
  return index;
}

BtnMap* BtnMap::FindForMap(platform::SceneObject& root, int index) {
  for (BtnMap* button : root.FindAllInChildren<BtnMap>(true))
    if (IndexOf(button->object()) == index) return button;
  return nullptr;
}

void BtnMap::Initialize() {
  initialized_ = true;
  index = IndexOf(object());
  try {
    priceMap = Maps::GetPriceMap(index);
  } catch (const std::out_of_range&) {
    priceMap = 0;  // a place beyond the price list: nothing to buy
  }
}

void BtnMap::OnBegin() {
  // A click can come first and initialize the button, in which case nothing is left to do here.
  if (initialized_) return;
  Initialize();
  UpdateView();
}

void BtnMap::OnEnable() {
  // Before initialization the index is not yet known, so the first drawing is left to OnBegin.
  if (initialized_) UpdateView();
}

void BtnMap::UpdateView() {
  platform::Text* price = txtPrice ? txtPrice->Get<platform::Text>() : nullptr;
  if (Maps::GetUnlock(index)) {
    if (iconLock) iconLock->SetActive(false);
    if (txtPrice) txtPrice->SetActive(false);
    if (outline) outline->color = unlockColor;
  } else {
    // A locked map shows its price once it can be bought, and otherwise the level to complete
    // first. A place beyond the map count keeps its text.
    if (Maps::GetAccess(index)) {
      if (price) price->text = std::to_string(priceMap);
    } else if (index < Maps::countMaps()) {
      // The number is that of the map to complete, counted from 1.
      if (price)
        price->text = Language::rus ? "Пройди уровень " + std::to_string(index)
                                    : "Complete " + std::to_string(index) + " Level";
    }
    if (outline) outline->color = lockColor;
  }
  if (selectedBorder) selectedBorder->SetActive(Maps::currentMap() == index);
}

void BtnMap::OnClick() {
  if (!initialized_) Initialize();
  // A page may have more places than there are maps; clicks on those are ignored.
  if (index >= Maps::countMaps()) return;
  if (Maps::GetUnlock(index)) {
    Choose();
    return;
  }
  if (!Maps::GetAccess(index) || CurrentCoins() < priceMap) return;
  // Coins, "maps" and "curMap" change together: one save keeps all or none.
  SaveBatch batch;
  Maps::Unlock(index);
  SetCurrentCoins(CurrentCoins() - priceMap);
  Choose();
}

void BtnMap::Choose() {
  Maps::SetCurrentMap(index);
  // The border has to leave the old button as well as reach the new one, so the active buttons are
  // all redrawn. The others redraw in OnEnable.
  for (BtnMap* button : platform::FindAll<BtnMap>())
    if (button->isActiveAndEnabled()) button->UpdateView();
}

}  // namespace game
