/*
 * Turns a posed figure into a limp one and clears it away afterwards. SetUp ties the limbs to this
 * enemy, Downing reacts to the first touch by the car or a car bullet and calls Destruction, and
 * FarBehindCheck later switches the body off. shotDown is the latch between these stages: Downing
 * runs only while it is false, FarBehindCheck only once it is true.
 */
#include "game/enemies/enemy.h"

#include <cmath>

#include "game/audio/sounds_manager.h"
#include "game/common/types.h"
#include "game/enemies/player.h"
#include "game/level/slow_mo_manager.h"
#include "game/level/ui.h"
#include "game/pool/pool_objects.h"
#include "game/world/limbs.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/joint.h"

namespace game {

void Enemy::OnBegin() { SetUp(); }

void Enemy::OnLateFrame() { FarBehindCheck(); }

void Enemy::OnTriggerEnter(platform::Collider& other) { Downing(other); }

void Enemy::SetUp() {
  collider = Get<platform::Collider>();
  for (auto& ref : rb2ds) {
    platform::RigidBody* body = ref.get();
    if (!body) continue;
    // The limb renames itself on its own first activation; the hip is looked up by name before that.
    auto* limb = body->object().Add<StickPart>();
    limb->enemy = this;
    if (body->object().name == "Hip") hip = &body->object();
  }
  // A figure whose root is on this layer keeps its limbs' own layers; otherwise one draw serves
  // the whole figure, so its limbs share a layer.
  if (object().layer == layers::kEnemyRoot) return;
  const int layer = platform::Random::RangeInclusive(layers::kEnemyLimbsFirst, layers::kEnemyLimbsLast);
  for (auto& ref : rb2ds)
    if (ref) ref->object().layer = layer;
}

void Enemy::Destruction() {
  // The pose must stop before the limbs are simulated, or the animated placement would keep
  // overriding the physics.
  if (IKs) IKs->SetActive(false);
  shotDown = true;
  for (auto& ref : rb2ds)
    if (ref) ref->SetSimulated(true);
}

void Enemy::Downing(platform::Collider& other) {
  if (shotDown) return;
  const std::string& tag = other.object().tag;
  if (tag != tags::kCar && tag != tags::kBulletPlayer) return;
  // A higher chanceSlowMo makes slow motion rarer: at 7 only the draws 8 and 9 start it, at 9 none
  // does.
  if (platform::Random::RangeInclusive(0, 9) > chanceSlowMo) SlowMoManager::StartSlowMo();
  Destruction();
  if (UI* ui = UI::ui.get()) ++ui->countShotDown;
  if (collider) collider->SetEnabled(false);
  if (!IsFlyMeat()) {
    if (!Get<platform::RigidBody>()) object().Add<platform::RigidBody>()->SetMass(kRootMass);
    if (SoundsManager::enabled() && !screams.empty()) {
      platform::SoundSource* scream =
          SoundsManager::CreateSound3D(transform(), CommonUtils::GetRandomItem(screams), false);
      if (scream) scream->priority = platform::Random::RangeInclusive(kScreamPriorityMin, kScreamPriorityMax);
    }
  }
  // FarBehindCheck measures from the root, so the root is tied to the hip and travels with the
  // fallen body.
  if (hip)
    if (auto* hipBody = hip->Get<platform::RigidBody>())
      object().Add<platform::FixedJoint>()->SetConnectedBody(platform::Ref<platform::RigidBody>(hipBody));
}

void Enemy::FarBehindCheck() {
  if (!shotDown || !Player::inst) return;
  const platform::Vec3 driver = Player::GetPos();
  const platform::Vec3 self = transform().position();
  const float d = std::hypot(driver.x - self.x, driver.y - self.y);
  // Behind the driver kBehindDistance is enough; level or ahead, the body must also be beyond
  // kFarDistance.
  if (d > kBehindDistance && (d > kFarDistance || self.x < driver.x)) {
    object().SetActive(false);
    platform::Log::Info("NOOOOOOO!!!!!");
  }
}

}  // namespace game
