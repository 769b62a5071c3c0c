#pragma once
// What the sound code reads of the player's car, in one place: the car component on an object, the gas
// flag and the fuel left. The vehicle module owns Car and InputController.

#include "platform/core/object.h"

namespace game {

/// The Car component on `object` itself, or nullptr.
platform::Component* CarOn(const platform::SceneObject& object);
/// The driver's gas flag this frame.
bool GasPressed();
/// The car's fuel left.
float FuelAmount(const platform::Component& car);

}  // namespace game
