/*
 * Keeps crowded limbs from piling up and turns hard hits into blood or player damage. Each enabled
 * StickPart sits in one shared list and stores the contact points last reported to it. When a new
 * contact finds the sum over that list at the budget, the limb loses its collider for a while and
 * is pushed away, and a strong enough hit may also spawn pooled blood. PlayerStickPart keeps no
 * contact count: it passes qualifying hits to the player and then refreshes the shared health bar.
 */
#include "game/world/limbs.h"

#include <algorithm>
#include <limits>

#include "game/common/types.h"
#include "game/enemies/enemy.h"
#include "game/enemies/player.h"
#include "game/level/ui.h"
#include "game/pool/pool_objects.h"
#include "game/vehicle/health_bar.h"
#include "game/world/blood.h"
#include "platform/core/class_state.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/render/particles.h"

namespace game {

namespace {

// Ids for the limbs' names: one counter for the process, so a scripted run names its limbs the same
// way every time.
std::int32_t nextHashCode = 0;

[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::Limbs", [] {
  StickPart::allSticks.clear();
  StickPart::countContactStick = 0;
  StickPart::countExitContact = 0;
  PlayerStickPart::healthBar.reset();
  nextHashCode = 0;
});

/// A blood template's lifetime: its emitter's duration plus the longest start lifetime of its particles.
float BloodLifetime(const platform::SceneObject& blood) {
  const auto* emitter = blood.FindInChildren<platform::ParticleEmitter>(true);
  // With a duration of 1 and a startLifetime.y of 2 the result is 3 seconds; a template without an
  // emitter gives 0.
  return emitter ? emitter->duration + emitter->startLifetime.y : 0.0f;
}

}  // namespace

// ---- StickPart

int StickPart::GetCountContacts() {
  int sum = 0;
  for (auto& limb : allSticks)
    if (limb) sum += limb->countContact;
  return sum;
}

platform::Routine StickPart::DelayEnableCollider() {
  co_await platform::Wait::Seconds(kColliderOffSeconds);
  // The collider is looked at again after the wait because it may have been destroyed meanwhile.
  if (collider) collider->SetEnabled(true);
}

void StickPart::OnBegin() {
  // The size is cached here; with no enemy it stays 0, which makes Bleed return early.
  countBloods = enemy ? static_cast<int>(enemy->bloods.size()) : 0;
  collider = Get<platform::Collider>();
  body = Get<platform::RigidBody>();
  colliders.clear();
  for (auto* c : object().GetAll<platform::Collider>()) colliders.emplace_back(c);
  isDriver = enemy && enemy->object().name == "Enemy Driver";
  // The first limb gets 1. At the largest int32 the id becomes 0 instead of overflowing, and the
  // counter stays there, so later limbs get 0 too.
  hashCode_ = nextHashCode == std::numeric_limits<std::int32_t>::max() ? 0 : ++nextHashCode;
  object().name += "---" + std::to_string(hashCode_);
}

void StickPart::OnEnable() { allSticks.emplace_back(this); }

void StickPart::OnDisable() {
  // Contacts held at this moment must not return to the sum when the limb is enabled again.
  countContact = 0;
  const StickPart* self = this;
  // References to destroyed limbs are dropped in the same pass.
  std::erase_if(allSticks, [self](const platform::Ref<StickPart>& p) { return !p || p.get() == self; });
}

void StickPart::OnContactStay(const platform::Collision& collision) {
  // The value is replaced, not added: reports of 3 and then 2 points leave 2.
  countContact = collision.contactCount();
}

void StickPart::OnContactEnd(const platform::Collision&) { countContact = 0; }

void StickPart::OnContactBegin(const platform::Collision& collision) {
  // A limb whose collider is already off (thrown by an earlier contact of the same step) is thrown
  // once; it still bleeds for each contact.
  if (collider && collider->enabled() && GetCountContacts() >= kContactBudget) {
    collider->SetEnabled(false);
    // Leaving the sum at once lets the next limb in this step see a lower total, so fewer limbs
    // are thrown together.
    countContact = 0;
    StartRoutine(DelayEnableCollider());
    if (body) {
      const platform::Vec2 relative =
          collision.contacts.empty() ? collision.relativeVelocity : collision.contacts[0].relativeVelocity;
      body->ApplyImpulse(relative * kBudgetVelocityShare + platform::Vec2{0, kBudgetLift});
    }
  }
  Bleed(collision);
}

void StickPart::Bleed(const platform::Collision& collision) {
  // Both limits are strict: a hit at exactly kBleedSpeed draws no blood, while a count of exactly
  // kMaxActiveBlood still allows one more.
  if (collision.relativeVelocity.Length() <= kBleedSpeed || Blood::countParticleSys > kMaxActiveBlood) return;
  if (!enemy || countBloods <= 0 || !collision.otherObject) return;
  const platform::SceneObject& other = *collision.otherObject;
  const bool byPlayer = other.tag == tags::kCar || other.tag == tags::kBulletPlayer;
  const bool byOther = other.tag == tags::kBullet || other.layer == layers::kLoosePieces;
  if (!byPlayer && !byOther) return;
  const int index = platform::Random::RangeInclusive(0, countBloods - 1);
  // The enemy's list may have become shorter than the size cached in OnBegin.
  if (index >= static_cast<int>(enemy->bloods.size())) return;
  const platform::SceneObject* blood = enemy->bloods[static_cast<std::size_t>(index)].get();
  if (!blood) return;
  PoolObjects::Spawn(*blood, &transform(), transform().position(), 0.0f, BloodLifetime(*blood));
  if (byPlayer)
    if (UI* ui = UI::ui.get()) ++ui->countDamagedPart;
}

// ---- PlayerStickPart

void PlayerStickPart::OnBegin() {
  // A player above this limb in the hierarchy wins over whichever one the scene search finds.
  Player* own = object().FindInParents<Player>();
  player = own ? own : platform::FindFirst<Player>();
}

void PlayerStickPart::OnContactBegin(const platform::Collision& collision) {
  if (!collision.otherObject) return;
  const platform::SceneObject& other = *collision.otherObject;
  const bool enemyLimb = other.layer >= layers::kEnemyLimbsFirst && other.layer <= layers::kEnemyLimbsLast;
  if (collision.relativeVelocity.Length() > kHurtSpeed && (enemyLimb || other.layer == layers::kHurtsDriver))
    Hurt();
  // Ground hurts at any speed, and this test is independent of the one above, so a fast hit on a
  // ground object in the kHurtsDriver layer costs 2.
  if (other.tag == tags::kGround) Hurt();
}

void PlayerStickPart::Hurt() {
  // Damage goes first so that the bar is set after the change.
  if (player) player->Damage(1);
  if (Healthbar* bar = healthBar.get()) bar->SetValue();
}

}  // namespace game
