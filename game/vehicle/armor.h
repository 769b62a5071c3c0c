#pragma once
// Armor plates: bodies welded to the car by a fixed joint, shown by the car's armor stage. A plate
// soaks up hits from enemy bullets (their `damage`) and from the ground (1 a contact); once its
// endurance is used up it breaks off, is pushed away along its own up direction, and 5 s later stops
// taking part in physics (it stays where it lies until its scene ends).

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/types.h"
#include "platform/physics/body.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"

namespace game {

class Armor : public platform::Behaviour {
 public:
  /// Hit points left; may go below 0.
  std::int32_t endurance = 30;
  /// The joint on the plate's own object that holds it to the car, found on first activation.
  platform::Ref<platform::FixedJoint> fj2d;
  /// The plate's own body, found on first activation.
  platform::Ref<platform::RigidBody> rb2d;

  /// The break-off push along the plate's up direction, as a force per kilogram at time scale 1 (it
  /// acts for one physics step and is divided by the time scale).
  static constexpr float kBreakForcePerKg = 300;
  /// Seconds of game time from a break-off to the end of the plate's physics.
  static constexpr float kLooseSeconds = 5;

  /// Lowers the endurance; at 0 or below the plate breaks off (again, on every later hit): the joint
  /// goes, the plate leaves the car's hierarchy, gets one push and a 5 s timer that switches off its
  /// collider and takes its body out of the simulation.
  void Damage(std::int32_t dmg);

  /// The plate broke off (its endurance is used up).
  bool broken() const { return endurance <= 0; }
  /// The plate's physics ended (the first 5 s timer ran out).
  bool inert() const { return inert_; }

  void OnBegin() override;
  void OnContactBegin(const platform::Collision& collision) override;

 private:
  platform::Routine DelayDisablePhysics();
  bool inert_ = false;
};

/// The run report's armor plates: {"attached": plates shown and not broken, "broken": plates broken
/// off}, over every Armor of the scene (a broken plate no longer hangs on the car but is still counted).
platform::Json DumpArmorPlates();

}  // namespace game
