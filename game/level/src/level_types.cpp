/*
 * Binds the level's behaviours to names in the platform's type registry, pairing strings with
 * member pointers. One call to RegisterLevelTypes does it all: the platform's widget, camera and
 * physics types go in first, then the game's behaviours, whose bound fields refer to such types.
 * UI and BehaviorCamera bring the longest lists, each given in a lambda that receives a builder
 * for its class.
 */
#include "game/level/level_types.h"

#include "game/level/behavior_camera.h"
#include "game/level/level_manager.h"
#include "game/level/slow_mo_manager.h"
#include "game/level/ui.h"
#include "platform/camera/cameras.h"
#include "platform/core/types.h"
#include "platform/curve/curve_codec.h"
#include "platform/physics/physics.h"
#include "platform/ui/widgets.h"

namespace game {

void RegisterLevelTypes() {
  platform::RegisterUiTypes();
  platform::RegisterCameraTypes();
  platform::RegisterPhysicsTypes();
  auto& r = platform::TypeRegistry::Get();
  // Registered without a builder, as LevelManager is below, so no field or operation of it is
  // bound to a name here.
  r.Register<SlowMoManager, platform::Behaviour>("SlowMoManager");
  // The bound fields are the designer references. State made while the level runs, such as car and
  // countShotDown, is left out. Each string is separate from its member, so renaming one does not
  // change the other.
  r.Register<UI, platform::Behaviour>("UI", [](platform::TypeBuilder<UI>& t) {
    t.Field("p_LevelComplete", &UI::p_LevelComplete);
    t.Field("p_ToSkip", &UI::p_ToSkip);
    t.Field("hud", &UI::hud);
    t.Field("p_Pause", &UI::p_Pause);
    t.Field("txtMessage", &UI::txtMessage);
    t.Field("txtCoins", &UI::txtCoins);
    t.Field("txtDownedEnemies", &UI::txtDownedEnemies);
    t.Field("txtCoinsByDowned", &UI::txtCoinsByDowned);
    t.Field("txtDamagesDone", &UI::txtDamagesDone);
    t.Field("txtCoinsByDamage", &UI::txtCoinsByDamage);
    t.Field("txtEarned", &UI::txtEarned);
    t.Field("txtFuelHint", &UI::txtFuelHint);
    t.Operation("RotateCar", &UI::RotateCar);
    t.Operation("StopRotate", &UI::StopRotate);
    t.Operation("Skip", &UI::Skip);
    t.Operation("LoadGarage", &UI::LoadGarage);
    t.Operation("Pause", &UI::Pause);
    t.Operation("Resume", &UI::Resume);
    t.Operation("Restart", &UI::Restart);
  });
  r.Register<LevelManager, platform::Behaviour>("LevelManager");
  r.Register<BehaviorCamera, platform::Behaviour>(
      "BehaviorCamera", [](platform::TypeBuilder<BehaviorCamera>& t) {
        t.Field("vcamMain", &BehaviorCamera::vcamMain);
        t.Field("vcamMainFly", &BehaviorCamera::vcamMainFly);
        t.Field("vcamEnemyCar", &BehaviorCamera::vcamEnemyCar);
        t.Field("vcamGroup", &BehaviorCamera::vcamGroup);
        t.Field("vcamTriggerGroup", &BehaviorCamera::vcamTriggerGroup);
        t.Field("vcamFinish", &BehaviorCamera::vcamFinish);
        t.Field("targetGroup", &BehaviorCamera::targetGroup);
        t.Field("targetTriggerGroup", &BehaviorCamera::targetTriggerGroup);
        t.Field("curveCameraDistance", &BehaviorCamera::curveCameraDistance);
      });
  r.Register<CinematicTrigger, platform::Behaviour>(
      "CinematicTrigger",
      [](platform::TypeBuilder<CinematicTrigger>& t) { t.Field("delay", &CinematicTrigger::delay); });
}

}  // namespace game
