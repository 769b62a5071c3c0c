#pragma once
// The visible and audible side of the car's contact with the world: sparks from body parts scraping
// the ground (Spark), a clang and a spark when the car strikes an object (VehiclePart), and the exhaust
// flame and start smoke (Silencer). None of them changes the car's motion.

#include <vector>

#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/physics/body.h"
#include "platform/physics/physics.h"
#include "platform/render/particles.h"

namespace game {

/// On each body part of the car (added by the car on its first activation): a spark at a contact point
/// when the part hits the ground, and while it scrapes along faster than 3 units/s one spark per 0.5 s
/// (the first no sooner than 1 s after the part got the component).
class Spark : public platform::Behaviour {
 public:
  platform::Ref<platform::SceneObject> spark;
  platform::Ref<platform::RigidBody> rb2d;
  float delay = 1;

  void OnBegin() override;
  void OnFrame() override;
  void OnContactBegin(const platform::Collision& collision) override;
  void OnContactStay(const platform::Collision& collision) override;

 private:
  void MakeSpark(const platform::Collision& collision);
};

/// An object that clangs when the player's car strikes it faster than 10 units/s (relative), at most
/// one sound at a time, with a spark at the impact that rides on the car part.
class VehiclePart : public platform::Behaviour {
 public:
  std::vector<platform::ClipRef> sounds;
  platform::Ref<platform::SceneObject> spark;
  /// The impact sound playing now; empty once it is gone.
  platform::Ref<platform::SoundSource> source;

  void OnContactBegin(const platform::Collision& collision) override;
};

/// The exhaust: flame while the gas is held, a smoke puff when the engine starts.
class Silencer : public platform::Behaviour {
 public:
  platform::Ref<platform::ParticleEmitter> flame;
  platform::Ref<platform::ParticleEmitter> startEngine;

  /// If the flame is not playing: puff, then flame. Otherwise nothing.
  void StartEngine();
  /// Stops the flame.
  void GasUp();
  /// Plays the smoke puff.
  void Blipping();
};

/// Marks spark effect objects; no behaviour.
class SparkParticle : public platform::Component {};

}  // namespace game
