/*
 * Describes the garage, the maps and the map buttons to the type registry, so that their fields
 * and operations can be reached by name. RegisterProgressTypes registers the UI types first, then
 * its own types, and calls RegisterUpgradeTypes on the way. The lambdas pair strings with member
 * pointers through a TypeBuilder; no object of these types is created here.
 */
#include "game/progress/blood.h"
#include "game/progress/btn_upgrade_car.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "platform/core/types.h"
#include "platform/ui/widgets.h"

namespace game {

void RegisterProgressTypes() {
  platform::RegisterUiTypes();  // the map buttons refer to texts and images
  auto& registry = platform::TypeRegistry::Get();
  // The host addresses the garage's object with OnReward and one string.
  registry.Register<Garage, platform::Behaviour>("Garage", [](platform::TypeBuilder<Garage>& t) {
    // Each string repeats its member's spelling exactly, "btnsSwithcCar" included. The compiler
    // does not check the two against each other, so renaming a member leaves the string as it was.
    t.Field("cars", &Garage::cars);
    t.Field("textox", &Garage::textox);
    t.Field("iconsBlood", &Garage::iconsBlood);
    t.Field("pointSpawnCar", &Garage::pointSpawnCar);
    t.Field("txtCoins", &Garage::txtCoins);
    t.Field("p_Upgrade", &Garage::p_Upgrade);
    t.Field("p_Maps", &Garage::p_Maps);
    t.Field("iconUnlock", &Garage::iconUnlock);
    t.Field("btnsSwithcCar", &Garage::btnsSwithcCar);
    t.Field("iconBtnMaps", &Garage::iconBtnMaps);
    t.Field("iconBlood", &Garage::iconBlood);
    t.Field("soundCrossOut", &Garage::soundCrossOut);
    t.Field("lockedInfo", &Garage::lockedInfo);
    t.Field("txtLocked", &Garage::txtLocked);
    t.Field("notice", &Garage::notice);
    t.Field("upgradesVeil", &Garage::upgradesVeil);
    t.Field("unlockHints", &Garage::unlockHints);
    t.Field("unlockHintsRussian", &Garage::unlockHintsRussian);
    t.Field("carObject", &Garage::carObject);
    t.Field("btnsMap", &Garage::btnsMap);
    t.Field("currentSwitchableCar", &Garage::currentSwitchableCar);
    // The host addresses the garage's object with OnReward and one string.
    t.Operation("OnReward", &Garage::OnReward);
    // These methods are registered by name just like OnReward, so a search for C++ calls alone may
    // not find all their uses.
    t.Operation("SwitchCar", &Garage::SwitchCar);
    t.Operation("GOOO", &Garage::GOOO);
    t.Operation("OpenGarage", &Garage::OpenGarage);
    t.Operation("OpenMaps", &Garage::OpenMaps);
    t.Operation("UpdateViewBtnMaps", &Garage::UpdateViewBtnMaps);
    t.Operation("SwitchColorBlood", &Garage::SwitchColorBlood);
    t.Operation("SoundEnableSwitch", &Garage::SoundEnableSwitch);
    t.Operation("OnClickReward", &Garage::OnClickReward);
  });
  // Registered without a builder, so no fields or operations are listed for it.
  registry.Register<DontTouchPhysics, platform::Component>("DontTouchPhysics");
  RegisterUpgradeTypes();
  // Only the prices are a field of the object. The records, unlocks and completions live in the
  // shared ProgressState, apart from any one Maps object.
  registry.Register<Maps, platform::Behaviour>(
      "Maps", [](platform::TypeBuilder<Maps>& t) { t.Field("priceMaps", &Maps::priceMaps); });
  registry.Register<BtnMap, platform::Behaviour>("BtnMap", [](platform::TypeBuilder<BtnMap>& t) {
    t.Field("txtPrice", &BtnMap::txtPrice);
    t.Field("iconLock", &BtnMap::iconLock);
    t.Field("outline", &BtnMap::outline);
    t.Field("iconMap", &BtnMap::iconMap);
    t.Field("selectedBorder", &BtnMap::selectedBorder);
    t.Field("lockColor", &BtnMap::lockColor);
    t.Field("unlockColor", &BtnMap::unlockColor);
    // The index and price are registered per button, next to its references and colours, so each
    // button can hold its own values.
    t.Field("index", &BtnMap::index);
    t.Field("priceMap", &BtnMap::priceMap);
    t.Operation("UpdateView", &BtnMap::UpdateView);
    t.Operation("OnClick", &BtnMap::OnClick);
  });
  registry.Register<BtnMapComingSoon, platform::Component>("BtnMapComingSoon");
}

}  // namespace game
