#pragma once
// The driver's controls and the dashboard: the gas and brake flags of the on-screen pedals
// (InputController), a press-and-hold flag on a world object (ClickScript), the fuel gauge
// (FuelDatchick) and the progress bar from start to finish (PathShower).

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/curve/curve.h"
#include "platform/render/animator.h"
#include "platform/ui/widgets.h"

namespace game {

class Car;

/// The pedals' flags, class-wide: the car and the engine sound read them. A pedal held while the
/// control panel goes away (the level is left) does not keep its flag: the panel's destruction clears
/// both, whatever order the scene's objects go in.
class InputController : public platform::Behaviour {
 public:
  static inline bool gas = false;
  static inline bool brake = false;

  void GasDown() { gas = true; }
  void GasUp() { gas = false; }
  void BrakeDown() { brake = true; }
  void BrakeUp() { brake = false; }

  void OnDestroy() override;
};

/// clickedIs is true while a pointer that pressed on the object's collider is held.
class ClickScript : public platform::Behaviour, public platform::WorldPointerTarget {
 public:
  bool clickedIs = false;
  void OnWorldPointerDown(int pointer, platform::Vec2 world) override;
  void OnWorldPointerUp(int pointer, platform::Vec2 world) override;
};

/// The fuel gauge: the needle's angle follows fuelCurve at the car's fuel (the first key is the empty
/// angle; the second, 235 degrees at the starting fuel, is set on first activation), and below 7 % of
/// the starting fuel the animator's "Empty" trigger fires every frame.
class FuelDatchick : public platform::Behaviour {
 public:
  static inline platform::Ref<Car> car;

  platform::Curve fuelCurve;
  platform::Ref<platform::SceneObject> arrow;
  platform::Ref<platform::Animator> anmtr;
  float limitFuel = 0;

  void OnBegin() override;
  void OnFrame() override;
};

/// The progress bar: the slider on the same object shows how much of the straight-line distance from
/// the car's start to the finish has been covered.
class PathShower : public platform::Behaviour {
 public:
  platform::Ref<platform::Slider> slider;
  platform::Ref<platform::SceneObject> car;
  platform::Ref<platform::SceneObject> finish;
  float totalDistance = 0;

  void OnBegin() override;
  void OnFrame() override;
};

}  // namespace game
