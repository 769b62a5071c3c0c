/*
 * Turns the car's entry into the trigger into the end of the level, telling the UI twice: at once,
 * and again from a delayed routine.
 */
#include "game/level/level_manager.h"

#include "game/level/behavior_camera.h"
#include "game/level/ui.h"
#include "game/vehicle/car.h"
#include "platform/core/class_state.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::LevelManager", [] { LevelManager::cvcb.reset(); });
}  // namespace

void LevelManager::OnTriggerEnter(platform::Collider& other) {
  platform::SceneObject* parent = other.object().parent();
  // The Car is looked for on the direct parent only, so a collider on the car's root or two levels
  // below it does not count.
  Car* car = parent ? parent->Get<Car>() : nullptr;
  if (!car || completed) return;
  if (platform::VirtualCamera* main = cvcb.get()) main->follow.reset();
  completed = true;
  finishTime = platform::Time::now;
  UI::FinishReached();
  StartRoutine(DelayMapComplete());
  BehaviorCamera::Finish();
  car->Stop();
}

platform::Routine LevelManager::DelayMapComplete() {
  co_await platform::Wait::Seconds(kCompleteDelay);
  UI::MapCompleted();
}

}  // namespace game
