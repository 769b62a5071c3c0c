/*
 * Lets an armour plate wear down under bullet hits and ground contacts until it breaks off the
 * car. Contacts feed Damage, which lowers endurance; at zero or below it releases the joint,
 * unparents the plate, pushes it away and starts a routine that later ends its physics. OnBegin
 * has to find the joint and body first, because the break works through those two refs.
 */
#include "game/vehicle/armor.h"

#include "game/common/types.h"
#include "game/enemies/bullet.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"

namespace game {

void Armor::OnBegin() {
  fj2d = platform::Ref<platform::FixedJoint>(Get<platform::FixedJoint>());
  rb2d = platform::Ref<platform::RigidBody>(Get<platform::RigidBody>());
}

void Armor::OnContactBegin(const platform::Collision& collision) {
  const platform::SceneObject* other = collision.otherObject;
  if (!other) return;
  if (other->tag == tags::kBullet) {
    // A bullet-tagged object without a Bullet component does no damage.
    if (const Bullet* bullet = other->Get<Bullet>()) Damage(bullet->damage);
  } else if (other->tag == tags::kGround) {
    // A plate with endurance 3 survives two ground contacts and breaks on the third.
    Damage(1);
  }
}

void Armor::Damage(std::int32_t dmg) {
  endurance -= dmg;
  if (endurance > 0) return;
  if (platform::FixedJoint* joint = fj2d.get()) {
    joint->SetEnabled(false);  // lets go now; the component itself goes at the end of the frame
    platform::Destroy(joint);
    fj2d.reset();
  }
  transform().SetParent(nullptr);
  // Multiplying by mass gives light and heavy plates the same acceleration.
  if (platform::RigidBody* body = rb2d.get())
    body->ApplyForce(transform().up() * (body->mass() * kBreakForcePerKg / platform::Time::scale),
                     platform::ForceMode::Force);
  StartRoutine(DelayDisablePhysics());
}

platform::Routine Armor::DelayDisablePhysics() {
  co_await platform::Wait::Seconds(kLooseSeconds);
  if (platform::RigidBody* body = rb2d.get()) {
    if (auto* collider = body->Get<platform::Collider>()) collider->SetEnabled(false);
    body->SetSimulated(false);
  }
  inert_ = true;
}

platform::Json DumpArmorPlates() {
  int attached = 0, broken = 0;
  for (Armor* plate : platform::FindAll<Armor>()) {
    if (plate->broken())
      ++broken;
    else
      ++attached;
  }
  return {{"attached", attached}, {"broken", broken}};
}

}  // namespace game
