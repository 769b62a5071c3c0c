#include "game/level/level_types.h"

#include "game/level/slow_mo_manager.h"
#include "platform/core/types.h"

namespace game {

void RegisterLevelTypes() {
  platform::TypeRegistry::Get().Register<SlowMoManager, platform::Behaviour>("SlowMoManager");
}

}  // namespace game
