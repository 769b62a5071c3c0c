#pragma once
// Small components designers place in levels and on cars, one job each: saws and their spin, activation
// areas that keep far objects out of the simulation, the scene-sound mute, contact diagnostics, and the
// presentation helpers (following an object, endless scrolling background strips).

#include <vector>

#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite_renderer.h"

namespace game {

/// Makes one cutting sound at a time when it touches an enemy limb.
class Saw : public platform::Behaviour {
 public:
  std::vector<platform::ClipRef> sounds;
  /// The cutting sound playing now; empty once the sound manager has destroyed it.
  platform::Ref<platform::SoundSource> source;

  void OnContactBegin(const platform::Collision& collision) override;
};

/// Rewrites the motor of the wheel joint that spins this saw after every frame: the absolute speed when
/// `inverse`, divided by `reducer`.
class SawHandler : public platform::Behaviour {
 public:
  bool inverse = false;
  /// Divisor of the motor speed (1 leaves it; a larger one slows the saw every frame). 0 leaves it too.
  float reducer = 1;
  /// The first wheel joint in the scene whose connected body is this object's.
  platform::Ref<platform::WheelJoint> wj2d;

  void OnBegin() override;
  void OnLateFrame() override;
};

/// Marks the object a car's saws hang on; no behaviour.
class SawHolder : public platform::Component {};

/// A trigger area that switches off the enemies, obstacles and towers inside its box from the start of
/// the level and switches them on again every time a part of the player's car enters it.
class ActivatorObjects : public platform::Behaviour {
 public:
  /// The objects this area switches on; filled at start with what the box holds.
  std::vector<platform::Ref<platform::SceneObject>> objects;

  /// Whether the area manages this object: it carries an obstacle, a tower or a component of a type
  /// registered as "Enemy" (or derived from it).
  static bool Manages(const platform::SceneObject& object);

  void OnBegin() override;
  void OnTriggerEnter(platform::Collider& other) override;

 private:
  platform::Routine CollectObjects();
};

/// Mutes the audio source on its object whenever the sound switch is off.
class EbayjaZatichka : public platform::Behaviour {
 public:
  void OnFrame() override;
};

/// Counts contacts class-wide: begins minus ends over every counter (diagnostics).
class CollisionContactCounter : public platform::Behaviour {
 public:
  static inline int value = 0;
  /// This counter's last event was a begin.
  bool c = false;

  void OnContactBegin(const platform::Collision&) override;
  void OnContactEnd(const platform::Collision&) override;
  void OnDisable() override;
};

/// Diagnostics: puts a contact counter on every live body and logs the count (nothing starts it by
/// itself; start CheckActiveRigidbody on it).
class Optimizator : public platform::Behaviour {
 public:
  /// Every 0.5 s of game time, forever: counters on every active, simulated body with a collider of its
  /// own, then the log line "колууумус - " and the count.
  platform::Routine CheckActiveRigidbody();
};

/// Keeps the object at `offset` from `target` after every frame.
class Follow : public platform::Behaviour {
 public:
  platform::Ref<platform::SceneObject> target;
  platform::Vec3 offset{0, 0, 0};

  void OnLateFrame() override;
};

/// A strip of background tiles laid side by side from local x 0 that wraps around: writing `position`
/// shifts every tile by it (modulo the strip's width), so a strip of two or more tiles scrolls endlessly.
class SpriteCycle : public platform::Behaviour {
 public:
  /// The tiles, left to right.
  std::vector<platform::Ref<platform::SpriteRenderer>> spriteRenderers;
  /// Shift of the whole strip to the left, in strip widths.
  float offset = 0;
  /// The sum of the tiles' widths, from the last layout.
  float totalWidth = 1;
  /// The scroll position in the strip's own units.
  float mPosition = 0;

  float position() const { return mPosition; }
  /// Stores the position (divided by the strip's local scale x when positive) and lays the tiles out.
  void SetPosition(float value);

  void OnCreate() override;
};

/// Scrolls the SpriteCycle on its object with a target (the main camera when none is set): position =
/// target x × factor.x, local y = target y × factor.y.
class SpriteCycleParallax : public platform::Behaviour {
 public:
  platform::Ref<platform::SceneObject> target;
  platform::Vec2 factor{0, 0};
  platform::Ref<SpriteCycle> spriteCicle;

  void OnCreate() override;
  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game
