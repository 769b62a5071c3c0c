#include "game/progress/blood.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "platform/core/types.h"

namespace game {

void RegisterProgressTypes() {
  auto& registry = platform::TypeRegistry::Get();
  // The host addresses the garage's object with OnReward and one string.
  registry.Register<Garage, platform::Behaviour>(
      "Garage", [](platform::TypeBuilder<Garage>& t) { t.Operation("OnReward", &Garage::OnReward); });
  registry.Register<Maps, platform::Behaviour>("Maps");
  registry.Register<Blood, platform::Behaviour>("Blood");
}

}  // namespace game
