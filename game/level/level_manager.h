#pragma once
// The finish line: a trigger area. The first car collider to enter it stops the car, releases the main
// camera from the car, raises the finish shot and, 0.8 s of game time later, completes the map
// (UI::MapCompleted).

#include "platform/camera/cameras.h"
#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

namespace game {

class LevelManager : public platform::Behaviour {
 public:
  /// Set when the car first reaches the finish.
  bool completed = false;
  /// Game time (Time::now) when the car reached the finish; negative before.
  double finishTime = -1;

  /// The level's main virtual camera (published by the camera director).
  static inline platform::Ref<platform::VirtualCamera> cvcb;

  static constexpr float kCompleteDelay = 0.8f;

  void OnTriggerEnter(platform::Collider& other) override;

 private:
  platform::Routine DelayMapComplete();
};

}  // namespace game
