/*
 * Slows game time for a random period and then restores it. OnBegin publishes the manager and
 * captures the normal time scale and fixed step, StartSlowMo multiplies both by kFactor, and
 * SlowMoLifetime puts the captured pair back.
 */
#include "game/level/slow_mo_manager.h"

#include "platform/core/class_state.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::SlowMoManager", [] {
  SlowMoManager::inst.reset();
  SlowMoManager::normalTime = 0;
  SlowMoManager::normalDeltaTime = 0;
});
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::SlowMoManager",
    [] {
      // The scale comes first and the fixed step second; the reader below depends on that order.
      return platform::Json::array({SlowMoManager::normalTime, SlowMoManager::normalDeltaTime});
    },
    [](const platform::Json& j) {
      SlowMoManager::normalTime = j.at(0).get<float>();
      SlowMoManager::normalDeltaTime = j.at(1).get<float>();
    });
}  // namespace

void SlowMoManager::OnBegin() {
  inst = this;
  // Zero means not captured yet. Later managers keep the first capture, so one that begins while
  // time is slowed does not take the slowed values for normal.
  if (normalTime == 0) {
    normalTime = platform::Time::scale;
    normalDeltaTime = platform::Time::fixedStep;
  }
}

void SlowMoManager::StartSlowMo() {
  // A scale below 1 means a slowdown or a pause is in force, so factors never compound here.
  if (platform::Time::scale < 1) return;
  SlowMoManager* manager = inst.get();
  // Checked before time is touched, because only a routine on a running manager brings the speed
  // back.
  if (!manager || !manager->isActiveAndEnabled() || manager->destroyPending()) return;
  platform::Time::scale *= kFactor;
  platform::Time::fixedStep *= kFactor;
  manager->StartRoutine(SlowMoLifetime());
}

platform::Routine SlowMoManager::SlowMoLifetime() {
  co_await platform::Wait::Seconds(platform::Random::Range(kMinSeconds, kMaxSeconds));
  platform::Time::scale = normalTime;
  platform::Time::fixedStep = normalDeltaTime;
}

}  // namespace game
