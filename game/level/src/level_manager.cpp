#include "game/level/level_manager.h"

#include "game/level/behavior_camera.h"
#include "game/level/ui.h"
#include "platform/core/class_state.h"
#include "platform/physics/collider.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::LevelManager", [] { LevelManager::cvcb.reset(); });
}  // namespace

void LevelManager::OnTriggerEnter(platform::Collider& other) {
  platform::SceneObject* parent = other.object().parent();
  // Only the car's own parts count: their parent carries the car component (comes with the vehicle).
  if (!parent || completed) return;
  if (platform::VirtualCamera* main = cvcb.get()) main->follow.reset();
  completed = true;
  StartRoutine(DelayMapComplete());
  BehaviorCamera::Finish();
  // The car stops here (its Stop raises the drag of all its bodies; comes with the vehicle).
}

platform::Routine LevelManager::DelayMapComplete() {
  co_await platform::Wait::Seconds(kCompleteDelay);
  UI::MapCompleted();
}

}  // namespace game
