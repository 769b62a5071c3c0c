#pragma once
// The camera director of a level. It moves no camera itself: it switches between the level's six
// virtual cameras by their priorities and sets the camera controller's default blend time.
//
//   vcamMain          follows the car; lens size = curveCameraDistance(car speed); priority from the
//                     scene (keep it between 9 and 11, above the enemy camera's scene priority)
//   vcamMainFly       follows the car; 11 while airborne, 8 otherwise
//   vcamEnemyCar      follows the enemy vehicle; 12 during the opening shot, 9 after it or on skip
//   vcamGroup         frames targetGroup (car and enemy vehicle); 11 or 8 by their distance
//   vcamTriggerGroup  frames targetTriggerGroup (car and a cinematic trigger); 18 at a trigger, 5 after
//   vcamFinish        follows the finish; 18 at the finish
//
// Blend times: 1.9 s after the opening shot, on skip and after a trigger view; 0.38 s into a trigger
// view; 0.58 s on landing once an enemy is down. While a blend's curve, evaluated at the blend's elapsed
// seconds, exceeds 0.9, the HUD is shown (UI::ShowHud).

#include "game/vehicle/car.h"
#include "platform/camera/cameras.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/curve/curve.h"
#include "platform/physics/body.h"

namespace game {

class BehaviorCamera : public platform::Behaviour {
 public:
  platform::Ref<platform::VirtualCamera> vcamMain;
  platform::Ref<platform::VirtualCamera> vcamMainFly;
  platform::Ref<platform::VirtualCamera> vcamEnemyCar;
  platform::Ref<platform::VirtualCamera> vcamGroup;
  platform::Ref<platform::VirtualCamera> vcamTriggerGroup;
  platform::Ref<platform::VirtualCamera> vcamFinish;
  platform::Ref<platform::TargetGroup> targetGroup;
  platform::Ref<platform::TargetGroup> targetTriggerGroup;
  /// Car speed (units per second) -> orthographic size of vcamMain.
  platform::Curve curveCameraDistance;

  // Found at first activation.
  platform::Ref<platform::SceneObject> enemyCar;
  platform::Ref<platform::SceneObject> transformCar;
  platform::Ref<platform::RigidBody> carBody;
  platform::Ref<Car> car;
  /// Hold time of the group view; counts down every frame and may go negative.
  float timeFocusOnGroup = 0;

  /// The level's director (published at creation) and the controller on the main camera.
  static inline platform::Ref<BehaviorCamera> inst;
  static inline platform::Ref<platform::CameraController> cBrain;

  static constexpr float kBlendNormal = 1.9f;
  static constexpr float kBlendTrigger = 0.38f;
  static constexpr float kBlendLanding = 0.58f;
  static constexpr float kOpeningSeconds = 2.8f;

  // Class-wide operations; each does nothing without a director.
  /// Ends the opening shot.
  static void Skip();
  /// The car has no ground below it / has ground below it (the car calls these every physics step).
  static void StartFly();
  static void StopFly();
  /// The finish shot.
  static void Finish();
  /// Frames the car and `target` in slow motion.
  static void StartTriggerGroupFollow(platform::SceneObject& target);
  /// Tightens the trigger framing (both members radius 10).
  static void SetSizeTargets();
  static void StopTriggerGroupFollow();

  void OnCreate() override;
  void OnBegin() override;
  void OnPhysicsStep() override;
  void OnFrame() override;
  void OnDestroy() override;

 private:
  platform::Routine StartBehaviorCamera();
  static void SetBlend(float seconds);
  static void SetPriority(const platform::Ref<platform::VirtualCamera>& cam, int priority);
};

/// A trigger area at a cinematic moment: the car entering it is framed with the trigger's point in slow
/// motion; after `delay` seconds of game time the point slides towards the car, and once it is within
/// 1 unit horizontally the view ends and the trigger switches its collider off.
class CinematicTrigger : public platform::Behaviour {
 public:
  float delay = 1.8f;
  /// The car root that entered.
  platform::Ref<platform::SceneObject> car;

  static constexpr float kSmoothTime = 6.5f;

  void OnTriggerEnter(platform::Collider& other) override;

 private:
  platform::Routine FollowCar();
  float velocity_ = 0;
};

}  // namespace game
