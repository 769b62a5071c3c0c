#pragma once
// CarScript: a self-contained controller for a car whose wheel joints sit on its root object, driven
// by two press-and-hold world controls (ClickScript). It needs none of the car services (garage,
// fuel, camera director, sounds): the title screen's test drive uses it.
//
// Layout it expects: the root carries the car's body and at least two wheel joints (joint 0 the
// front wheel, joint 1 the driven back wheel, any further joint follows the back one); for a plain
// car (not customCar) the root's children 0 and 1 are the two wheel objects, held near the local
// height they had at the start. The HUD it drives (p_HUD) may have a child named
// "btn_Switch Background" and a child at index 1; both go away once the driver gives gas, and so does
// the scene object named "Btn Enable Blood". Without that object the car does not drive at all.
//
// Units: motor speeds in degrees per second (forward is negative), rates in degrees per second per
// second, positions in metres, the roll angle in degrees.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/routine.h"
#include "platform/core/types.h"
#include "platform/physics/joint.h"

namespace game {

class ClickScript;

class CarScript : public platform::Behaviour {
 public:
  // Filled on first activation: the wheel joints on the root's own object (component order), and
  // copies of the motors of joint 0 (front) and joint 1 (back, the driven one).
  std::vector<platform::Ref<platform::WheelJoint>> wheelJoints;
  platform::JointMotor frontWheel;
  platform::JointMotor backWheel;

  float maxSpeed = -12000;       // forward limit
  float brakeForce = 12000;      // brake rate
  float maxBackSpeed = 50000;    // reverse limit
  float acceleration = 1500;     // gas rate
  float deacceleration = -1000;  // coasting rate (negative slows the car)
  float gravity = 9.8f;          // weight of the slope term
  /// Roll of the root in (-180, 180], refreshed each physics step.
  float angleCar = 0;

  // Stuck check: the position at the last check and how many checks in a row found the car standing.
  platform::Vec2 oldPos{};
  std::int32_t steps = 0;

  /// A car of several objects under a common parent: its mass counts the parent's children too, and
  /// its wheels are not held at their rest height.
  bool customCar = false;
  /// Set at the first physics step with gas; never cleared.
  bool isGas = false;
  /// Entry 0 the gas control, entry 1 the brake control.
  std::vector<platform::Ref<ClickScript>> ControlCar{platform::Ref<ClickScript>(),
                                                     platform::Ref<ClickScript>()};
  platform::Ref<platform::SceneObject> p_LevelComplete;
  platform::Ref<platform::SceneObject> p_HUD;
  /// The object named "Btn Enable Blood", looked up one frame after first activation.
  platform::Ref<platform::SceneObject> btnActiveBlood;
  /// Level 7 allows a longer stand before the stuck check ends it.
  std::int32_t numberLevel = 0;
  // Rest local heights of the root's children 0 and 1, held when mojno (plain cars).
  float posYWheel = 0;
  float posYWheel2 = 0;
  bool mojno = false;

  /// Distance (metres) the car must cover between two checks 0.5 s apart to count as moving.
  static constexpr float kStuckDistance = 0.15f;
  static constexpr double kCheckSeconds = 0.5;
  /// Checks in a row that end the level (kStuckChecksLevel7 on level 7).
  static constexpr int kStuckChecks = 6;
  static constexpr int kStuckChecksLevel7 = 8;
  /// A car further than this from the origin (x, y, z) has left the world: the level ends.
  static constexpr float kWorldRadius = 8000;

  /// Starts the stuck check: every 0.5 s of game time the car's movement since the last check is
  /// measured; once the car has had gas (isGas), six stands in a row (eight on level 7) end the level
  /// (before that, standing counts for nothing), and so does being beyond
  /// kWorldRadius from the origin at a check. The check keeps going until the stands end the level.
  void RunCheck();
  /// Ends the level: the root's body turns kinematic, p_HUD goes, p_LevelComplete comes.
  void LevelComplete();
  /// Launches the car: the root stands upright and gets an upward force of 300 × GetTotalMass() (three
  /// times that for a car whose name has "Locker") divided by the time scale for the next physics
  /// step, and stops turning.
  void Placed();
  /// A plain car: the root's body plus the bodies of its direct children. A custom car: the bodies of
  /// the root's direct children plus those of every direct child of the root's parent (the root
  /// among them). Objects without a body add nothing.
  float GetTotalMass() const;

  // Rewarded-video callbacks: one log line each.
  void onRewardedVideoLoaded();
  void onRewardedVideoFailedToLoad();
  void onRewardedVideoShown();
  void onRewardedVideoClosed(bool finished);
  /// The host's message form of onRewardedVideoClosed: "true", "True" or "1" is a finished video.
  void onRewardedVideoClosedMessage(const std::string& finished);

  void OnBegin() override;
  void OnPhysicsStep() override;

 private:
  platform::Routine Start();
  platform::Routine CheckStuck();
  void HoldWheelHeights();
};

}  // namespace game
