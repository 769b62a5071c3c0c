/*
 * Keeps the driver's health and ends the game when it runs out. Start-up publishes the instance
 * that the static members and other classes go through, and isLive keeps later hits from ending
 * the game again.
 */
#include "game/enemies/player.h"

#include <algorithm>
#include <limits>

#include "game/level/ui.h"
#include "platform/core/class_state.h"
#include "platform/core/log.h"

namespace game {

namespace {
[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::Player", [] { Player::inst.reset(); });
}  // namespace

void Player::OnBegin() {
  inst = this;
  currentHealthPoint = healthPoint;
  timerFire = rateOfFire;
  animator = object().FindInChildren<platform::Animator>();
}

void Player::Damage(std::int32_t dmg) {
  // Past the finish, or once the result shows, the drive is over: the health stays as it was.
  if (const UI* ui = UI::ui.get(); ui && ui->driverSafe()) return;
  // The 64-bit difference cannot overflow: health -2147483648 minus 1 is -2147483649 here, and the
  // clamp returns it to -2147483648.
  const std::int64_t left = static_cast<std::int64_t>(currentHealthPoint) - dmg;
  currentHealthPoint = static_cast<std::int32_t>(std::clamp<std::int64_t>(
      left, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  if (currentHealthPoint <= 0 && isLive) {
    isLive = false;
    UI::GameOver();
  }
}

// Without a driver the caller gets a default Vec3, with no sign that it is not a real position.
platform::Vec3 Player::GetPos() { return inst ? inst->transform().position() : platform::Vec3{}; }

void Player::OnContactBegin(const platform::Collision& collision) {
  platform::Log::Info("Player touched " +
                      platform::ToString(platform::Ref<platform::SceneObject>(collision.otherObject)));
}

}  // namespace game
