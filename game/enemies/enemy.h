#pragma once
// Enemy figures: an animated figure whose limbs are separate rigid bodies kept out of the simulation
// while the figure stands. When the player's car (tag "CAR") or a bullet of the car's gun (tag
// "BULLET_PLAYER") enters the trigger area on the figure's root, the figure is downed: its pose rig
// (IKs) goes off, every limb becomes a live body, the level counts one more downed enemy, a scream may
// sound, and now and then the game drops into slow motion. Downed figures far behind the driver
// switch themselves off.
//
// The figure's layout (the figure generator writes it so):
//   Root      Enemy (or a subclass), a trigger area as its first collider; layer 14 keeps the limbs'
//             own layers, any other root layer spreads each figure's limbs over one of 8..11
//   ├ IKs     the pose rig: an Animator and, under it, one PoseBone per limb that places the limb
//   └ Hip, Torso, Head, ...   the limbs: a body (not simulated while standing), a collider, a sprite,
//             revolute joints with limits to the limb they hang from
//
// Subclasses (flying zombies, troopers) override the three hooks below; each part of the default
// behaviour is also callable on its own (SetUp, FarBehindCheck, Downing).

#include <cstdint>
#include <vector>

#include "platform/audio/clip_catalog.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"

namespace game {

class Enemy : public platform::Behaviour {
 public:
  /// The limb colliders (the flying zombies move them between layers).
  std::vector<platform::Ref<platform::Collider>> colliders;
  /// The limb bodies of the ragdoll, not simulated while the figure stands.
  std::vector<platform::Ref<platform::RigidBody>> rb2ds;
  /// The pose rig: switched off at the downing, which stops every animated placement of the limbs.
  platform::Ref<platform::SceneObject> IKs;
  /// One is drawn when the figure is downed.
  std::vector<platform::ClipRef> screams;
  /// A draw from 0 to 9 above this starts slow motion at the downing: 3 gives six downings in ten,
  /// 9 or more none.
  std::int32_t chanceSlowMo = 3;
  /// Blood effect templates, taken from the pool by the limbs.
  std::vector<platform::Ref<platform::SceneObject>> bloods;
  /// Set once the figure is downed.
  bool shotDown = false;
  /// The limb named "Hip" (found at set-up; designers may set it too): the root follows it once
  /// downed.
  platform::Ref<platform::SceneObject> hip;
  /// The root's first collider: its trigger area, switched off at the downing.
  platform::Ref<platform::Collider> collider;
  /// Designer values no behaviour reads.
  std::int32_t healthPoint = 50;
  float speed = 1;

  /// Downed figures farther than this from the driver and behind it are switched off ...
  static constexpr float kBehindDistance = 80.0f;
  /// ... and any downed figure farther than this.
  static constexpr float kFarDistance = 300.0f;
  /// Mass of the body the root gets at the downing, so that it can follow the hip.
  static constexpr float kRootMass = 0.01f;
  /// The scream's priority is drawn from this range (smaller is more important).
  static constexpr int kScreamPriorityMin = 15;
  static constexpr int kScreamPriorityMax = 34;

  /// Switches the figure to ragdoll: the rig off, shotDown set, every limb body simulated.
  void Destruction();

  /// First activation: SetUp().
  void OnBegin() override;
  /// After each frame: FarBehindCheck().
  void OnLateFrame() override;
  /// Trigger entry: Downing(other).
  void OnTriggerEnter(platform::Collider& other) override;

  /// The general set-up: keeps the trigger area, gives every limb a StickPart, finds the hip, and
  /// (unless the root is on layer 14) puts all limbs on one layer drawn from 8 to 11.
  void SetUp();
  /// A downed figure more than 80 from the driver and behind it, or more than 300 from it, switches
  /// its root off (logs "NOOOOOOO!!!!!"). A standing figure stays.
  void FarBehindCheck();
  /// The downing, once, for a collider tagged "CAR" or "BULLET_PLAYER": maybe slow motion, ragdoll,
  /// one more countShotDown, trigger area off, a light body and a scream on the root (not for a flying
  /// zombie), and a fixed joint from the root to the hip.
  void Downing(platform::Collider& other);

 protected:
  /// Whether this is a flying zombie: those get no root body and no scream at the downing.
  virtual bool IsFlyMeat() const { return false; }
};

}  // namespace game
