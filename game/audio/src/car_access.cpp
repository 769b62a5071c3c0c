#include "game/audio/src/car_access.h"

#include "platform/core/types.h"

namespace game {

platform::Component* CarOn(const platform::SceneObject& object) {
  // Until the vehicle module is merged the car is recognised by its registered type name; with it this
  // becomes object.Get<Car>().
  const platform::TypeInfo* carType = platform::TypeRegistry::Get().Find("Car");
  if (!carType) return nullptr;
  for (auto& c : object.components())
    if (c->type() && c->type()->IsA(*carType)) return c.get();
  return nullptr;
}

// InputController::gas (vehicle) goes here.
bool GasPressed() { return false; }

// The car's fuelAmount (vehicle) goes here.
float FuelAmount(const platform::Component&) { return 0; }

}  // namespace game
