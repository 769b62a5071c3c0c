#include "game/vehicle/controls.h"

#include "game/vehicle/car.h"
#include "platform/core/runtime.h"

namespace game {

// The pedals' buttons send their release when they are destroyed while held, but in a scene's
// teardown this panel may go first and the release would find no target: clear the flags here too.
void InputController::OnDestroy() {
  gas = false;
  brake = false;
}

void ClickScript::OnWorldPointerDown(int, platform::Vec2) { clickedIs = true; }
void ClickScript::OnWorldPointerUp(int, platform::Vec2) { clickedIs = false; }

void FuelDatchick::OnBegin() {
  Car* c = car.get();
  if (!c) return;
  std::vector<platform::CurveKey> keys;
  if (!fuelCurve.Empty()) keys.push_back(fuelCurve.Keys().front());
  keys.push_back({c->fuelAmount, 235, 0, 0});
  fuelCurve = platform::Curve(std::move(keys), fuelCurve.Extrapolation());
  limitFuel = c->fuelAmount / 100 * 7;
}

void FuelDatchick::OnFrame() {
  Car* c = car.get();
  if (!c) return;
  if (arrow) arrow->transform().SetLocalRotation(fuelCurve.Evaluate(c->fuelAmount));
  if (c->fuelAmount < limitFuel && anmtr) anmtr->SetTrigger("Empty");
}

namespace {
float PlaneDistance(const platform::SceneObject& a, const platform::SceneObject& b) {
  return platform::Distance(a.transform().position().xy(), b.transform().position().xy());
}
}  // namespace

void PathShower::OnBegin() {
  slider = platform::Ref<platform::Slider>(object().Get<platform::Slider>());
  // finish = the transform of the scene's LevelManager goes here (the level session); until then the
  // designer's `finish` stands.
  if (Car* c = platform::FindFirst<Car>()) car = platform::Ref<platform::SceneObject>(&c->object());
  if (!car || !finish) return;
  totalDistance = PlaneDistance(*car, *finish);
  if (slider) slider->SetMaxValue(totalDistance);
}

void PathShower::OnFrame() {
  if (!slider || !car || !finish) return;
  slider->SetValue(totalDistance - PlaneDistance(*car, *finish));
}

}  // namespace game
