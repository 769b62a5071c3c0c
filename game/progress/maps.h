#pragma once
// Maps: the class-wide progress of the levels (open, completed, damage record) and the chosen map, and the
// garage's map panel: one Maps in the garage scene holds the map prices; BtnMap is one map button,
// BtnMapComingSoon marks a place for a map that does not exist yet.
//
// Map 0 is always open. Map i > 0 is bought with coins, and only once map i - 1 has been completed;
// finishing a map makes the next one purchasable, it does not open it.

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/ui/widgets.h"

namespace game {

class Maps : public platform::Behaviour {
 public:
  /// The price of each map by index (designer-set). Its length should equal countMaps.
  std::vector<int> priceMaps;

  /// The Maps of the garage scene, set when it is created.
  static inline platform::Ref<Maps> inst;

  /// Publishes this Maps in `inst` and creates the in-memory progress afresh (InitProgress).
  void OnCreate() override;

  /// priceMaps[i] of `inst`. Throws std::out_of_range when there is no `inst` or i is not in its list.
  static int GetPriceMap(int i);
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

/// One map button of the garage's map panel. Buttons sit in pages of equal size: each page is an object
/// whose children are the page's buttons (BtnMap or BtnMapComingSoon), and the pages are siblings under
/// one parent. A button stands for map (position in its page) + (page's position) x (buttons per page).
class BtnMap : public platform::Behaviour {
 public:
  /// Price or requirement text (an object carrying a Text).
  platform::Ref<platform::SceneObject> txtPrice;
  /// The padlock.
  platform::Ref<platform::SceneObject> iconLock;
  /// The frame, coloured lockColor or unlockColor.
  platform::Ref<platform::Image> outline;
  /// The map's picture (the garage's map panel button shows the chosen map's).
  platform::Ref<platform::Image> iconMap;
  /// Shown on the chosen map's button only.
  platform::Ref<platform::SceneObject> selectedBorder;
  platform::Color lockColor{0.55f, 0.55f, 0.55f, 1};
  platform::Color unlockColor{1, 0.85f, 0.3f, 1};
  /// The map this button stands for; set on first activation.
  int index = 0;
  /// The map's price; set on first activation (0 when the index lies beyond the price list).
  int priceMap = 0;

  /// The map a button object stands for, from its place in the pages (see the class comment).
  static int IndexOf(const platform::SceneObject& button);
  /// The BtnMap under `root` (active or not) that stands for map `index`, or nullptr.
  static BtnMap* FindForMap(platform::SceneObject& root, int index);

  /// First activation: index, priceMap, UpdateView. Later activations redraw (a page shown again shows
  /// the current state).
  void OnBegin() override;
  void OnEnable() override;

  /// Redraws the button from the map state: open (no padlock, no price, unlockColor) or locked (the
  /// price when purchasable, else "Complete <index> Level", in Russian "Пройди уровень <index>";
  /// lockColor); the border on the chosen map.
  void UpdateView();
  /// Chooses an open map; buys a purchasable one when the coins suffice (coins and "maps" in one save)
  /// and chooses it; does nothing else, nor for a button beyond the maps.
  void OnClick();

  bool initialized() const { return initialized_; }

 private:
  void Initialize();
  void Choose();
  bool initialized_ = false;
};

/// Marks a place of the map panel that stands for no map yet. No behaviour.
class BtnMapComingSoon : public platform::Component {};

}  // namespace game
