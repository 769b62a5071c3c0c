#pragma once
// Ragdoll limbs. Every limb of an enemy figure gets a StickPart from its figure (game/enemies/enemy.h):
// a hard knock from the car or the car gun's bullets makes the limb bleed and counts one damaged part
// for the level's payout; a hard knock from an enemy bullet or from obstacle debris (layer 22) makes it
// bleed without counting. All limbs of all figures share one contact budget, as obstacle pieces do, so
// that piles of bodies cannot swamp the physics engine.
//
// The limbs of the player's driver carry PlayerStickPart instead, which turns knocks into damage to the
// driver: any touch of the ground, and any fast knock from an enemy limb (layers 8..11) or from layer 16.

#include <cstdint>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace game {

class Enemy;
class Player;
class Healthbar;

class StickPart : public platform::Behaviour {
 public:
  /// The figure this limb belongs to (set by the figure).
  platform::Ref<Enemy> enemy;
  /// Every enabled limb in the scene (class-wide, outlives the scene: limbs leave it as they go off).
  static inline std::vector<platform::Ref<StickPart>> allSticks;
  /// Contact points of this limb as last reported while in contact; 0 when not in contact.
  int countContact = 0;
  /// The number of the figure's blood templates, found at first activation.
  int countBloods = 0;
  /// The limb's first collider and its body, found at first activation.
  platform::Ref<platform::Collider> collider;
  platform::Ref<platform::RigidBody> body;
  /// Kept for designers and tools; no behaviour reads them.
  static inline int countContactStick = 0;
  static inline int countExitContact = 0;
  std::vector<platform::Ref<StickPart>> sticks;
  /// Whether the figure's root is named "Enemy Driver".
  bool isDriver = false;
  std::vector<platform::Ref<platform::Collider>> colliders;

  /// Knocks at a relative speed above this make blood.
  static constexpr float kBleedSpeed = 8.0f;
  /// No blood while more than this many blood effects are active (at most 138 at once).
  static constexpr int kMaxActiveBlood = 137;
  /// From this many contact points over every limb on, a limb that starts a contact drops its collider
  /// for kColliderOffSeconds and is thrown up.
  static constexpr int kContactBudget = 26;
  static constexpr float kColliderOffSeconds = 0.5f;
  static constexpr float kBudgetVelocityShare = 0.3f;
  static constexpr float kBudgetLift = 18.0f;

  /// The sum of countContact over allSticks.
  static int GetCountContacts();
  /// Waits 0.5 s of game time, then enables the collider again (switching the limb off meanwhile
  /// leaves it disabled).
  platform::Routine DelayEnableCollider();

  /// Finds the collider, body and blood count; renames the limb to its name + "---" + an id of this
  /// component, unique in the process (the figure found its "Hip" by name before).
  void OnBegin() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnContactStay(const platform::Collision& collision) override;
  void OnContactEnd(const platform::Collision& collision) override;
  /// The contact budget, then bleeding.
  void OnContactBegin(const platform::Collision& collision) override;

  /// The id the limb appended to its name.
  std::int32_t hashCode() const { return hashCode_; }

 private:
  void Bleed(const platform::Collision& collision);
  std::int32_t hashCode_ = 0;
};

class PlayerStickPart : public platform::Behaviour {
 public:
  /// The level's health bar; it publishes itself here on its first activation.
  static inline platform::Ref<Healthbar> healthBar;
  /// The driver, found at first activation: the figure this limb belongs to, else the scene's first.
  platform::Ref<Player> player;

  /// Knocks from enemy limbs and layer 16 above this relative speed hurt the driver.
  static constexpr float kHurtSpeed = 8.0f;

  void OnBegin() override;
  /// A fast knock from layers 8..11 or 16 costs 1 health; touching the ground (tag "GROUND", any
  /// speed) costs 1 more. The bar is redrawn after each.
  void OnContactBegin(const platform::Collision& collision) override;

 private:
  void Hurt();
};

}  // namespace game
