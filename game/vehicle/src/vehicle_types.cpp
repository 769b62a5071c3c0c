// Registration of the vehicle's component types and the run report's car section.

#include "game/common/types.h"
#include "game/enemies/enemy_types.h"
#include "game/progress/garage.h"
#include "game/progress/progress.h"
#include "game/vehicle/armor.h"
#include "game/vehicle/car.h"
#include "game/vehicle/car_script.h"
#include "game/vehicle/controls.h"
#include "game/vehicle/effects.h"
#include "game/vehicle/health_bar.h"
#include "game/vehicle/parts.h"
#include "game/vehicle/weapon_gun.h"
#include "platform/audio/clip_catalog.h"
#include "platform/core/runtime.h"
#include "platform/curve/curve_codec.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite.h"

namespace game {

using platform::TypeBuilder;

namespace {
using CarList = std::vector<platform::Ref<platform::SceneObject>>;

/// One spawner entry per garage car, in the garage's order: with a shorter list the missing cars would
/// be replaced by the inscription car.
std::function<void(const CarList&, platform::FieldReader&)> SpawnerCarsCheck() {
  // Runs whenever a car list is checked and asks the garage for its count at that moment, not at
  // registration. A list of 3 cars against a garage of 4 fails, and so does a list that is too
  // long, because the sizes must be equal.
  return [](const CarList& cars, platform::FieldReader& r) {
    // Without configured progress the list passes unchecked, whatever its length.
    if (!ProgressConfigured()) return;
    const int expected = Garage::countCars();
    if (static_cast<int>(cars.size()) != expected)
      r.Fail("the spawner lists " + std::to_string(cars.size()) + " cars; the garage has " +
             std::to_string(expected) + " (countCars)");
  };
}
}  // namespace

// Gives the registry a name for each vehicle component, with the fields and operations it offers
// under names of their own. Those strings are separate from the C++ identifiers, so renaming a
// member here does not rename its entry. Working state that the components build for themselves,
// such as the wheel's dirt copies or the bullet's disabled flag, is left out.
void RegisterVehicleTypes() {
  auto& reg = platform::TypeRegistry::Get();
  platform::RegisterUiTypes();
  // Every car seats a driver.
  RegisterEnemyTypes();
  reg.Register<Healthbar, platform::Behaviour>("Healthbar", [](TypeBuilder<Healthbar>& t) {
    t.Field("bar", &Healthbar::bar);
    // A registered value lasts only until OnBegin if the bar has a rect: the width is then
    // measured and written over it.
    t.Field("sizeX", &Healthbar::sizeX);
    t.Operation("SetValue", &Healthbar::SetValue);
  });
  reg.Register<Silencer, platform::Behaviour>("Silencer", [](TypeBuilder<Silencer>& t) {
    t.Field("flame", &Silencer::flame);
    t.Field("startEngine", &Silencer::startEngine);
    t.Operation("StartEngine", &Silencer::StartEngine);
    t.Operation("GasUp", &Silencer::GasUp);
    t.Operation("Blipping", &Silencer::Blipping);
  });
  // Holds both the driving values and the references to the parts that change them. Acceleration,
  // top speed and fuel given here are starting values: when Engine, Transmission or FuelTank has
  // its settings applied, it hands the car a new value taken from its curve at that stage.
  reg.Register<Car, platform::Behaviour>("Car", [](TypeBuilder<Car>& t) {
    t.Field("wheelJoints", &Car::wheelJoints);
    t.Field("wheelMotors", &Car::wheelMotors);
    t.Field("corpus", &Car::corpus);
    t.Field("stabs", &Car::stabs);
    t.Field("engine", &Car::engine);
    t.Field("fuelTank", &Car::fuelTank);
    t.Field("transmission", &Car::transmission);
    t.Field("sawHolder", &Car::sawHolder);
    t.Field("weapons", &Car::weapons);
    t.Field("armors", &Car::armors);
    t.Field("priceWeapon", &Car::priceWeapon);
    t.Field("priceArmor", &Car::priceArmor);
    t.Field("spark", &Car::spark);
    t.Field("preview", &Car::preview);
    t.Field("maxSpeed", &Car::maxSpeed);
    t.Field("brakeForce", &Car::brakeForce);
    t.Field("maxBackSpeed", &Car::maxBackSpeed);
    t.Field("acceleration", &Car::acceleration);
    t.Field("deacceleration", &Car::deacceleration);
    t.Field("gravity", &Car::gravity);
    t.Field("angleCar", &Car::angleCar);
    // An active fuel tank overwrites this each time its stage is applied. FuelDatchick reads it
    // once at its start to scale the gauge, then every frame to turn the arrow.
    t.Field("fuelAmount", &Car::fuelAmount);
    t.Field("fuelConsumption", &Car::fuelConsumption);
    t.Field("stoped", &Car::stoped);
    t.Field("silencer", &Car::silencer);
    t.Operation("Gas", &Car::Gas);
    t.Operation("Brake", &Car::Brake);
    t.Operation("Deaccelaration", &Car::Deaccelaration);
    t.Operation("SetEngine", &Car::SetEngine);
    t.Operation("SetFuelTank", &Car::SetFuelTank);
    t.Operation("SetArmor", &Car::SetArmor);
    t.Operation("SetTransmission", &Car::SetTransmission);
    t.Operation("SetStabs", &Car::SetStabs);
    t.Operation("SetWeapon", &Car::SetWeapon);
    t.Operation("SetWheels", &Car::SetWheels);
    t.Operation("SetAcceleration", &Car::SetAcceleration);
    t.Operation("SetMaxSpeed", &Car::SetMaxSpeed);
    t.Operation("Stop", &Car::Stop);
  });
  reg.Register<SpawnCar, platform::Behaviour>("SpawnCar", [](TypeBuilder<SpawnCar>& t) {
    // The check is attached to this field alone, so a list that does not match the garage is
    // reported against the spawner's cars.
    t.Field("cars", &SpawnCar::cars, SpawnerCarsCheck());

    t.Field("texto", &SpawnCar::texto);
  });
  reg.Register<CarDestroyer, platform::Behaviour>("CarDestroyer");
  reg.Register<WeaponGun, platform::Behaviour>("WeaponGun", [](TypeBuilder<WeaponGun>& t) {
    t.Field("bullet", &WeaponGun::bullet);
    t.Field("rateOfFire", &WeaponGun::rateOfFire);
    t.Field("spawnPoint", &WeaponGun::spawnPoint);
    t.Field("animatorFlash", &WeaponGun::animatorFlash);
    t.Field("shot", &WeaponGun::shot);
    // Replaced by rateOfFire in OnBegin, so a registered value does not shorten the wait before
    // the first shot.
    t.Field("timeRate", &WeaponGun::timeRate);
    // Also replaced in OnBegin, by the body on the weapon's parent, or by nothing if there is
    // none.
    t.Field("bodyCar", &WeaponGun::bodyCar);
  });
  // Has no fields to offer: the car it measures from is shared by the whole class, and its
  // disabled flag is private.
  reg.Register<BulletPlayer, platform::Behaviour>("BulletPlayer");
  reg.Register<Armor, platform::Behaviour>("Armor", [](TypeBuilder<Armor>& t) {
    t.Field("endurance", &Armor::endurance);
    t.Field("fj2d", &Armor::fj2d);
    t.Field("rb2d", &Armor::rb2d);
    t.Operation("Damage", &Armor::Damage);
  });
  // The min, max and countStage fields must hold their final values before OnCreate or the first
  // SetSettings, because the curve is seeded from them just once. The same holds for the
  // transmission, fuel tank and suspension.
  reg.Register<Engine, platform::Behaviour>("Engine", [](TypeBuilder<Engine>& t) {
    t.Field("curveScale", &Engine::curveScale);
    t.Field("curveAcceleration", &Engine::curveAcceleration);
    t.Field("engineKit", &Engine::engineKit);
    t.Field("price", &Engine::price);
    t.Field("countStage", &Engine::countStage);
    t.Field("minAcceleration", &Engine::minAcceleration);
    t.Field("maxAcceleration", &Engine::maxAcceleration);
    t.Operation("SetSettings", &Engine::SetSettings);
  });
  reg.Register<Transmission, platform::Behaviour>("Transmission", [](TypeBuilder<Transmission>& t) {
    t.Field("curveMaxSpeed", &Transmission::curveMaxSpeed);
    t.Field("price", &Transmission::price);
    t.Field("countStage", &Transmission::countStage);
    t.Field("minSpeed", &Transmission::minSpeed);
    t.Field("maxSpeed", &Transmission::maxSpeed);
    t.Operation("SetSettings", &Transmission::SetSettings);
  });
  reg.Register<FuelTank, platform::Behaviour>("FuelTank", [](TypeBuilder<FuelTank>& t) {
    t.Field("scaleCurve", &FuelTank::scaleCurve);
    // Unlike the acceleration curve, this one keeps its designed keys when it is seeded: a
    // designed key at time 0 wins over minFuel.
    t.Field("curveFuelVolume", &FuelTank::curveFuelVolume);
    t.Field("price", &FuelTank::price);
    t.Field("countStage", &FuelTank::countStage);
    t.Field("minFuel", &FuelTank::minFuel);
    t.Field("maxFuel", &FuelTank::maxFuel);
    t.Operation("SetSettings", &FuelTank::SetSettings);
  });
  reg.Register<Stabs, platform::Behaviour>("Stabs", [](TypeBuilder<Stabs>& t) {
    t.Field("curveSuspension", &Stabs::curveSuspension);
    t.Field("price", &Stabs::price);
    t.Field("countStage", &Stabs::countStage);
    t.Field("minFrequency", &Stabs::minFrequency);
    t.Field("maxFrequency", &Stabs::maxFrequency);
    t.Operation("SetSettings", &Stabs::SetSettings);
  });
  // There is no countStage and no seeding here: the number of stages is the length of
  // wheelSprites, and curveRadius is used just as designed.
  reg.Register<Wheel, platform::Behaviour>("Wheel", [](TypeBuilder<Wheel>& t) {
    t.Field("wheelSprites", &Wheel::wheelSprites);
    t.Field("curveRadius", &Wheel::curveRadius);
    t.Field("price", &Wheel::price);
    // The first two entries are used, and both must be set for dirt to appear.
    t.Field("particleDirt", &Wheel::particleDirt);
    t.Operation("SetSettings", &Wheel::SetSettings);
  });
  reg.Register<Spark, platform::Behaviour>("Spark", [](TypeBuilder<Spark>& t) {
    t.Field("spark", &Spark::spark);
    // A positive starting value holds back the sparks of a lasting contact for that many seconds;
    // the spark at first touch ignores it.
    t.Field("delay", &Spark::delay);
  });
  reg.Register<VehiclePart, platform::Behaviour>("VehiclePart", [](TypeBuilder<VehiclePart>& t) {
    t.Field("sounds", &VehiclePart::sounds);
    t.Field("spark", &VehiclePart::spark);
  });
  reg.Register<SparkParticle, platform::Component>("SparkParticle");
  // The gas and brake flags themselves are not registered as fields; only the four press and
  // release operations are offered.
  reg.Register<InputController, platform::Behaviour>("InputController", [](TypeBuilder<InputController>& t) {
    t.Operation("GasDown", &InputController::GasDown);
    t.Operation("GasUp", &InputController::GasUp);
    t.Operation("BrakeDown", &InputController::BrakeDown);
    t.Operation("BrakeUp", &InputController::BrakeUp);
  });
  reg.Register<ClickScript, platform::Behaviour>("ClickScript");
  reg.Register<CarScript, platform::Behaviour>("CarScript", [](TypeBuilder<CarScript>& t) {
    t.Field("wheelJoints", &CarScript::wheelJoints);
    t.Field("frontWheel", &CarScript::frontWheel);
    t.Field("backWheel", &CarScript::backWheel);
    t.Field("maxSpeed", &CarScript::maxSpeed);
    t.Field("brakeForce", &CarScript::brakeForce);
    t.Field("maxBackSpeed", &CarScript::maxBackSpeed);
    t.Field("acceleration", &CarScript::acceleration);
    t.Field("deacceleration", &CarScript::deacceleration);
    t.Field("gravity", &CarScript::gravity);
    t.Field("angleCar", &CarScript::angleCar);
    t.Field("oldPos", &CarScript::oldPos);
    t.Field("steps", &CarScript::steps);
    t.Field("customCar", &CarScript::customCar);
    t.Field("isGas", &CarScript::isGas);
    t.Field("ControlCar", &CarScript::ControlCar);
    t.Field("p_LevelComplete", &CarScript::p_LevelComplete);
    t.Field("p_HUD", &CarScript::p_HUD);
    t.Field("btnActiveBlood", &CarScript::btnActiveBlood);
    t.Field("numberLevel", &CarScript::numberLevel);
    t.Field("posYWheel", &CarScript::posYWheel);
    t.Field("posYWheel2", &CarScript::posYWheel2);
    t.Field("mojno", &CarScript::mojno);
    t.Operation("RunCheck", &CarScript::RunCheck);
    t.Operation("LevelComplete", &CarScript::LevelComplete);
    t.Operation("Placed", &CarScript::Placed);
    t.Operation("onRewardedVideoLoaded", &CarScript::onRewardedVideoLoaded);
    t.Operation("onRewardedVideoFailedToLoad", &CarScript::onRewardedVideoFailedToLoad);
    t.Operation("onRewardedVideoShown", &CarScript::onRewardedVideoShown);
    // The registered name differs from the method's: the entry onRewardedVideoClosed calls
    // onRewardedVideoClosedMessage.
    t.Operation("onRewardedVideoClosed", &CarScript::onRewardedVideoClosedMessage);
  });
  // Of fuelCurve only the first key survives OnBegin; the second becomes the starting fuel at 235.
  // The low-fuel limit is worked out there too, as 7 percent of the starting fuel: 50 gives 3.5.
  reg.Register<FuelDatchick, platform::Behaviour>("FuelDatchick", [](TypeBuilder<FuelDatchick>& t) {
    t.Field("fuelCurve", &FuelDatchick::fuelCurve);
    t.Field("arrow", &FuelDatchick::arrow);
    t.Field("anmtr", &FuelDatchick::anmtr);
  });
  // Only the finish is offered, since OnBegin finds the slider on its own object and the car in
  // the scene.
  reg.Register<PathShower, platform::Behaviour>(
      "PathShower", [](TypeBuilder<PathShower>& t) { t.Field("finish", &PathShower::finish); });
}

// Builds a snapshot of the first car found, or a JSON null if the scene has none. It only reads
// state, so the values are those of the moment of the call. Absent parts do not stop the report: a
// missing body or motor is given as 0, a missing joint or wheel collider as null.
platform::Json DumpCar() {
  Car* car = platform::FindFirst<Car>();
  if (!car) return nullptr;
  platform::SceneObject& root = car->object();
  // The speed is the corpus body's if one is set, otherwise that of the body on the car's root.
  platform::RigidBody* body = car->corpus ? car->corpus.get() : root.Get<platform::RigidBody>();
  platform::Vec3 p = root.transform().position();
  platform::Json out = {{"name", root.name},
                        {"x", p.x},
                        {"y", p.y},
                        {"speed", body ? body->velocity().Length() : 0.0f},
                        {"angleCar", car->angleCar},
                        {"fuelAmount", car->fuelAmount},
                        {"acceleration", car->acceleration},
                        {"maxSpeed", car->maxSpeed},
                        {"motorSpeed", car->wheelMotors.empty() ? 0.0f : car->wheelMotors[0].motorSpeed}};
  // Only one joint is reported: the first listed, or the first found under the root when the list
  // is empty or starts with an empty entry.
  platform::WheelJoint* joint = !car->wheelJoints.empty() && car->wheelJoints[0]
                                    ? car->wheelJoints[0].get()
                                    : root.FindInChildren<platform::WheelJoint>();
  // Null keeps a missing joint apart from a real frequency of 0.
  out["suspensionFrequency"] =
      joint ? platform::Json(joint->suspension().frequency) : platform::Json(nullptr);
  // One wheel stands for all of them, so a radius that differs on another wheel does not show
  // here.
  Wheel* wheel = root.FindInChildren<Wheel>();
  auto* circle = wheel ? wheel->object().Get<platform::CircleCollider>() : nullptr;
  out["wheelRadius"] = circle ? platform::Json(circle->radius()) : platform::Json(nullptr);
  // Keys come from PartWord rather than from literals, so a change to those words also changes the
  // report's keys.
  out["stages"] = {{std::string(PartWord(PartName::Engine)), car->stageEngine()},
                   {std::string(PartWord(PartName::Stabs)), car->stageStabs()},
                   {std::string(PartWord(PartName::Transmission)), car->stageTransmission()},
                   {std::string(PartWord(PartName::FuelTank)), car->stageFuel()},
                   {std::string(PartWord(PartName::Armor)), car->stageArmor()},
                   {std::string(PartWord(PartName::Weapon)), car->stageWeapon()},
                   {std::string(PartWord(PartName::Wheel)), car->stageWheels()}};
  return out;
}

}  // namespace game
