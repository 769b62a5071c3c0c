/*
 * Runs every registration step of the game in one fixed sequence, the engine's types first and
 * then the game's own, which build on them.
 */
#include "game/game_types.h"

#include "game/audio/sounds_manager.h"
#include "game/enemies/enemy_vehicle.h"
#include "game/enemies/weapon_types.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/level_types.h"
#include "game/progress/progress.h"
#include "game/settings/settings_screen.h"
#include "game/startup/startup.h"
#include "game/vehicle/car.h"
#include "game/world/world_types.h"
#include "platform/audio/clip_catalog.h"
#include "platform/camera/cameras.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

namespace game {

void RegisterGameTypes() {
  platform::RegisterPhysicsTypes();
  platform::RegisterRenderTypes();
  platform::RegisterUiTypes();
  platform::RegisterCameraTypes();
  platform::RegisterAudioTypes();
  RegisterProgressTypes();
  RegisterVehicleTypes();
  RegisterEnemyVehicleType();
  // Unqualified, this is the game's own audio registration; the engine's function of the same name
  // was called above with its namespace.
  RegisterAudioTypes();
  RegisterLevelTypes();
  RegisterHostTypes();
  RegisterStartupTypes();
  RegisterSettingsTypes();
  RegisterWorldTypes();
  // This also registers the enemy types, which is why they have no call here.
  RegisterWeaponTypes();
}

}  // namespace game
