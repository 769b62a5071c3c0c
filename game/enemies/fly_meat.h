#pragma once
// Flying zombies. A spawn area (AreaSpawnFlyMeat) creates them in small bursts in a ring around the
// player's car while the car is inside the area and falling fast. Each zombie (EnemyFlyMeat) throws
// itself at the point where the car will be a fifth of a second later, spinning, and screams as it
// flies. The car or a car bullet downs it like any enemy, and its limbs keep the flight's motion. A
// zombie stuck inside the car's body is pushed out along +x, and from the fifth push on moved to a
// layer of its own (18). Zombies farther than 50 from the car switch themselves off.
//
// Two class-wide counts cap the effect: `countFlyMeat` (zombies made by spawn areas and still alive; a
// burst starts only while it is 7 or less) and `countScrems` (flight screams counted as playing; a new
// one only while it is 4 or less). Whatever a zombie has counted it gives back exactly once: when it
// switches itself off, when its scream has played two thirds of its clip, or when it is destroyed or
// switched off with its scene, so the counts stay true from one level to the next.

#include <vector>

#include "game/enemies/enemy.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/core/handle.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/animator.h"

namespace game {

class EnemyFlyMeat : public Enemy {
 public:
  /// Plays the flight; removed when the car or a car bullet reaches the zombie.
  platform::Ref<platform::Animator> animator;
  /// Flight screams; one is drawn at launch.
  std::vector<platform::ClipRef> flyScreams;

  /// Zombies made by spawn areas that have not switched off or gone with their scene.
  static inline int countFlyMeat = 0;
  /// Flight screams counted as playing.
  static inline int countScrems = 0;

  /// The scene's car, found at launch.
  platform::Ref<platform::SceneObject> car;
  /// This zombie's flight scream, while it exists.
  platform::Ref<platform::SoundSource> scream;
  /// The zombie has switched itself off.
  bool deactive = false;

  /// The enemy set-up, then the launch at the car.
  void OnBegin() override;
  /// Zombies are never switched off from behind the driver; only the distance to the car counts.
  void OnLateFrame() override {}
  /// The downing, then the flight's motion handed to every limb (for the car and car bullets).
  void OnTriggerEnter(platform::Collider& other) override;
  /// The distance check: farther than 50 from the car, the zombie switches itself off.
  void OnFrame() override;
  /// Left the active hierarchy: the scream's routine is gone, so its count is given back now.
  void OnDisable() override;
  /// Destroyed (with its scene or otherwise): everything it still counts is given back.
  void OnDestroy() override;

  /// Marks the zombie as one of `countFlyMeat` (the spawn area does, as it counts it).
  void MarkCounted() { counted_ = true; }
  bool counted() const { return counted_; }

  /// Waits 1 to 5 s, then forever walks `colliders`, one per frame, looking for box colliders that
  /// overlap the car's body (layer 12), one overlap per frame, and pushes each such part out.
  platform::Routine CheckCollliders();
  /// Pushes the part `col` along +x (impulse 800 every 0.1 s) while it overlaps the car's body; from the
  /// fifth push on every limb is on layer 18.
  platform::Routine ObserveCollider(platform::Ref<platform::BoxCollider> col);
  /// Waits delay / 1.5 seconds, then uncounts the scream.
  platform::Routine DelayDecreaseCountScreams(float delay);

  static constexpr float kSwitchOffDistance = 50.0f;
  static constexpr float kAimAhead = 0.2f;  // the launch aims where the car will be this much later
  static constexpr float kLaunchImpulse = 50.0f;
  static constexpr float kSpinImpulse = 70.0f;
  static constexpr float kLimbDensity = 5.8f;
  static constexpr int kMaxScreams = 5;
  static constexpr float kPushImpulse = 800.0f;
  static constexpr float kPushPeriod = 0.1f;
  /// Pushes before the limbs move to layer 18.
  static constexpr int kPushesBeforeOwnLayer = 4;

 protected:
  bool IsFlyMeat() const override { return true; }

 private:
  void Launch();
  void SwitchOff();
  /// Gives back what this zombie counts, once each.
  void GiveBackZombie();
  void GiveBackScream();
  bool counted_ = false;
  bool screamCounted_ = false;
};

/// A trigger area over a drop: spawns flying zombies while the car is in it and falling fast.
class AreaSpawnFlyMeat : public platform::Behaviour {
 public:
  /// Zombie templates; each spawn draws one.
  std::vector<platform::Ref<platform::SceneObject>> enemyFlyMeat;
  /// The scene's car and the body on its own object, found one frame after the start.
  platform::Ref<platform::SceneObject> car;
  platform::Ref<platform::RigidBody> carBody;
  /// A part of the car is inside (the last entry or exit of a car part decides).
  bool stayInto = false;
  /// Time since the last burst; the first one comes no sooner than 10.3 s after the start.
  float timer = -10;

  void OnBegin() override;
  void OnTriggerEnter(platform::Collider& other) override;
  void OnTriggerExit(platform::Collider& other) override;
  /// The spawn rule: a burst of 0 to 3 zombies when the car is inside, falling faster than 7.3 and
  /// the last burst was more than 0.3 s ago, while at most 7 zombies are alive.
  void OnFrame() override;

  /// Spawns one zombie in the ring around the car; returns it (nullptr without car or templates).
  EnemyFlyMeat* SpawnOne();

  static constexpr float kFallSpeed = -7.3f;
  static constexpr float kPeriod = 0.3f;
  static constexpr int kMaxAlive = 7;
  static constexpr int kMaxBurst = 3;
  static constexpr float kRingInner = 21.0f;
  static constexpr float kRingOuter = 38.0f;

 private:
  platform::Routine FindCar();
};

}  // namespace game
