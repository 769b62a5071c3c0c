#include "game/progress/blood.h"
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
  registry.Register<Garage, platform::Behaviour>(
      "Garage", [](platform::TypeBuilder<Garage>& t) { t.Operation("OnReward", &Garage::OnReward); });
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
    t.Field("index", &BtnMap::index);
    t.Field("priceMap", &BtnMap::priceMap);
    t.Operation("UpdateView", &BtnMap::UpdateView);
    t.Operation("OnClick", &BtnMap::OnClick);
  });
  registry.Register<BtnMapComingSoon, platform::Component>("BtnMapComingSoon");
  registry.Register<Blood, platform::Behaviour>("Blood");
}

}  // namespace game
