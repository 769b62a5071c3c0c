/*
 * Turns contacts of vehicle parts into sparks and sounds, and runs the exhaust's flame and engine
 * sound. Ground contacts spark as soon as they begin, then at a limited rate while they last. Hard
 * knocks against an object tagged as a car play one sound at a time and leave a spark on that
 * object.
 */
#include "game/vehicle/effects.h"

#include "game/audio/sounds_manager.h"

#include "game/common/types.h"
#include "game/progress/progress.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"

namespace game {

using platform::Collision;
using platform::SceneObject;

// ---- Spark.

void Spark::OnBegin() { rb2d = platform::Ref<platform::RigidBody>(object().Get<platform::RigidBody>()); }

void Spark::OnFrame() { delay -= platform::Time::delta; }

void Spark::MakeSpark(const Collision& collision) {
  if (!spark || collision.contacts.empty()) return;
  // The upper bound is exclusive: 3 contacts give index 0, 1 or 2, so an empty list must be turned
  // away first.
  int i = platform::Random::Range(0, collision.contactCount());
  platform::Vec2 at = collision.contacts[i].point;
  SceneObject* copy = platform::Instantiate(*spark, transform());
  copy->transform().SetPosition(platform::Vec3{at.x, at.y, 0});
}

void Spark::OnContactBegin(const Collision& collision) {
  if (!collision.otherObject || collision.otherObject->tag != tags::kGround) return;
  MakeSpark(collision);
}

void Spark::OnContactStay(const Collision& collision) {
  if (!collision.otherObject || collision.otherObject->tag != tags::kGround) return;
  // The timer only limits sparks of a lasting contact: one made in OnContactBegin neither waits
  // for it nor restarts it.
  if (delay < 0 && rb2d && rb2d->velocity().Length() > 3) {
    MakeSpark(collision);
    delay = 0.5f;
  }
}

// ---- VehiclePart.

void VehiclePart::OnContactBegin(const Collision& collision) {
  if (!SoundsManager::enabled()) return;
  // Squares are compared, so the relative speed must be above 10.
  if (!(collision.relativeVelocity.LengthSquared() > 100)) return;
  // While the last knock's sound still exists, a new knock gives neither sound nor spark.
  if (source) return;
  SceneObject* other = collision.otherObject;
  if (!other || other->tag != tags::kCar) return;
  if (!sounds.empty()) {
    const platform::ClipRef& clip = sounds[platform::Random::Range(0, static_cast<int>(sounds.size()))];
    if (platform::SoundSource* made = SoundsManager::CreateSound3D(transform(), clip, false)) {
      made->priority = 50;
      source = platform::Ref<platform::SoundSource>(made);
    }
  }
  if (!spark || collision.contacts.empty()) return;
  platform::Vec2 at = collision.contacts[0].point + platform::Vec2{1, 0};
  SceneObject* copy = platform::Instantiate(*spark, platform::Vec3{at.x, at.y, 0}, 0.0f);
  copy->transform().SetParent(&other->transform(), true);
}

// ---- Silencer.

void Silencer::StartEngine() {
  // An emitting flame means the engine is already started, so its sound is not played again.
  if (flame && flame->isEmitting()) return;
  if (startEngine) startEngine->Play();
  if (flame) flame->Play();
}

void Silencer::GasUp() {
  if (flame) flame->Stop();
}

void Silencer::Blipping() {
  if (startEngine) startEngine->Play();
}

}  // namespace game
