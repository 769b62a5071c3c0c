#pragma once
// Destructible obstacles and towers: structures of separate rigid bodies (the pieces), frozen in place
// until the player's car drives into the structure's trigger area. Then every piece becomes a live body
// and the structure bursts or falls apart. A clean-up routine later switches off the pieces that the car
// has left far behind, one piece per frame, and finally the whole structure.
//
// Each obstacle piece carries an ObstaclePart: all pieces of all obstacles share one contact budget, so a
// pile of debris cannot swamp the physics engine.

#include <vector>

#include "platform/audio/clip_catalog.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace game {

/// What obstacles and towers share: the pieces, the car they measure from, the clean-up and the one
/// break sound of each structure.
class BreakableStructure : public platform::Behaviour {
 public:
  /// Break or collapse sounds; one is drawn at random.
  std::vector<platform::ClipRef> sounds;
  /// The scene's car, found on first activation.
  platform::Ref<platform::SceneObject> car;
  /// Every rigid body on the root's active objects and their active descendants (the root's own body
  /// first), in hierarchy order: the pieces.
  std::vector<platform::Ref<platform::RigidBody>> bodyes;
  /// Pieces the clean-up has switched off.
  int countDisableParts = 0;
  /// The structure has made its one sound.
  bool soundCreated = false;

  /// Pieces behind the car and farther from it than this are switched off.
  static constexpr float kSwitchOffDistance = 88.0f;
  /// No new sound while the structure kind's count of playing sounds is above this.
  static constexpr int kMaxSounds = 14;

  /// The clean-up: waits 0.1 to 1.5 s, then walks the pieces forever, one per frame, switching off those
  /// behind the car and farther than 88 from it; when every piece is off, the root goes off too.
  platform::Routine CheckParts();
  /// Waits `delay` seconds of game time, then lowers the kind's sound count by one.
  platform::Routine DecreaseCountSounds(float delay);

  /// The pieces are live (the structure was hit at least once).
  bool released() const { return released_; }

  /// The fastest any loose piece of any structure has moved in the run (m/s).
  static inline float maxPieceSpeed = 0;

  /// Keeps maxPieceSpeed, once the pieces are loose.
  void OnPhysicsStep() override;
  void OnDisable() override;
  void OnDestroy() override;

 protected:
  /// The kind's class-wide count of sounds playing.
  virtual int& SoundCount() = 0;
  /// Finds the car and collects the pieces, frozen.
  void CollectPieces();
  /// Makes the break sound once, with this priority, when sound is on and the kind's count allows.
  void MakeSound(int priority);
  bool released_ = false;

 private:
  /// A lowered count would be lost with the routine that owes it when the structure goes off or the
  /// scene unloads before the clip ends; it is made up at once then.
  void MakeUpSoundCount();
  bool soundCountOwed_ = false;
  platform::RoutineHandle decrease_;
};

class DestructabaleObstacle : public BreakableStructure {
 public:
  /// Delay before a loose piece moves to layer 22: random 1.5 to 3.5 s when set, else 0.3 s.
  bool useDelay = true;
  /// The hitter's velocity times this is the impulse each piece gets.
  float amountDestruct = 0.05f;
  /// Candidate angles (degrees) for an obstacle placed unrotated.
  std::vector<int> Rotates;

  /// Break sounds made and not yet ended, over every obstacle of the process.
  static inline int countSounds = 0;

  /// Set-up: car, pieces frozen, one random tint for every piece, a random angle when unrotated.
  void OnBegin() override;
  /// The break, for the car ("CAR") and the car gun's bullets ("BULLET_PLAYER").
  void OnTriggerEnter(platform::Collider& other) override;
  /// Moves one piece to layer 22 after the delay.
  platform::Routine DelaySwitchLayer(platform::Ref<platform::RigidBody> rb);

  static constexpr int kPriority = 70;
  static constexpr float kDepthDrop = 38.0f;

 protected:
  int& SoundCount() override { return countSounds; }
};

class Tower : public BreakableStructure {
 public:
  /// Collapse sounds made and not yet ended, over every tower of the process (apart from the obstacles').
  static inline int countSounds = 0;

  void OnBegin() override;
  /// Every entry of a car part releases the pieces (again) and starts another clean-up; one sound.
  void OnTriggerEnter(platform::Collider& other) override;

  static constexpr int kPriority = 35;

 protected:
  int& SoundCount() override { return countSounds; }
};

/// On each obstacle piece.
class ObstaclePart : public platform::Behaviour {
 public:
  /// Every enabled piece in the scene.
  static inline std::vector<platform::Ref<ObstaclePart>> allObstacles;
  /// Contact points of this piece as last reported while in contact; 0 when not in contact.
  int countContact = 0;
  platform::Ref<platform::Collider> collider;
  platform::Ref<platform::RigidBody> body;

  /// The sum of countContact over allObstacles.
  static int GetCountContacts();
  /// Waits 0.5 s of game time, then enables the collider again.
  platform::Routine DelayEnableCollider();

  void OnBegin() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnContactStay(const platform::Collision& collision) override;
  void OnContactEnd(const platform::Collision& collision) override;
  /// The contact budget: at 26 or more points over every piece, a piece that starts a contact drops
  /// its collider for half a second and is thrown up and back.
  void OnContactBegin(const platform::Collision& collision) override;

  static constexpr int kContactBudget = 26;
  static constexpr float kColliderOffSeconds = 0.5f;
};

}  // namespace game
