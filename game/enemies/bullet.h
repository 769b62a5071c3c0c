#pragma once
// The troopers' bullet. A Gun takes it from the object pool, turns it and pushes it off; the bullet
// switches its collider on one frame later (the template carries it off, so a bullet never hits what
// it was spawned inside), flies, and at its first contact farther than 3.8 units from its gun stops,
// hides, leaves a spark effect chosen by what it hit and goes one second later. A bullet that hits
// nothing goes 5 seconds after it was fired. A bullet is used once: it destroys itself before the
// pool's return would come, so the pool makes new copies once the first ones are used up.
//
// Through its tag "BULLET" a bullet lowers the endurance of the car's armor plates by `damage` and
// makes the ragdoll limbs it touches bleed.

#include <vector>

#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/physics/physics.h"

namespace game {

class Bullet : public platform::Behaviour {
 public:
  /// Spark templates: hits on the car's metal (layers 12 and 13), on flesh (tag "MEAT") and on the
  /// ground (tag "GROUND"). Copies are made fresh and end by themselves.
  platform::Ref<platform::SceneObject> sparkMetall;
  platform::Ref<platform::SceneObject> sparkStickman;
  platform::Ref<platform::SceneObject> sparkGround;
  /// Ricochet sounds for metal hits; one is drawn at random.
  std::vector<platform::ClipRef> metalKicks;
  /// Hit points an armor plate loses to this bullet.
  int damage = 1;
  /// The gun that fired the bullet (set by Gun::Fire); contacts within kSafeDistance of it are ignored.
  platform::Ref<platform::SceneObject> gun;
  /// This bullet's ricochet sound, if one was made.
  platform::Ref<platform::SoundSource> sound;

  /// Ricochet sounds of every bullet waiting for its destruction (an empty entry for a metal hit made
  /// while sound was off). A metal hit makes no new sound while this holds more than 9 entries.
  static inline std::vector<platform::Ref<platform::SoundSource>> sounds;

  /// Waits one frame, switches the collider on and starts DelayDestr(kLifetime).
  void OnBegin() override;
  /// The first contact beyond kSafeDistance of the gun stops the bullet (see above).
  void OnContactBegin(const platform::Collision& collision) override;
  /// A bullet destroyed by anything else than its own DelayDestr (the scene unloading) gives its entry
  /// of `sounds` back too, so the list never keeps entries of bullets that are gone.
  void OnDestroy() override;

  /// Waits `delay` seconds of game time, gives this bullet's entry of `sounds` back and destroys the
  /// bullet's object (with its ricochet sound, a child of it).
  platform::Routine DelayDestr(float delay);

  /// The bullet stopped at a counted contact.
  bool stopped() const { return stopped_; }

  /// Contacts this near to the gun (in the plane) are ignored.
  static constexpr float kSafeDistance = 3.8f;
  /// Life of a bullet that hits nothing, from the frame after it was fired.
  static constexpr float kLifetime = 5.0f;
  /// Life of a stopped bullet.
  static constexpr float kAfterHit = 1.0f;
  /// Ricochet sounds held at most at once.
  static constexpr int kMaxSounds = 10;

 private:
  platform::Routine Arm();
  void Stop();
  void ReleaseSoundEntry();
  bool stopped_ = false;
  bool holdsEntry_ = false;
};

}  // namespace game
