/*
 * Turns stored stages and pedal flags into a moving car. At creation the car publishes itself in
 * class-wide references and installs its parts; on first activation it copies the motors of its
 * wheel joints. From then on each frame changes those copies by gas, coasting or braking and
 * writes them to the joints, while each physics step refreshes the roll that the driving law uses
 * and picks the camera's flight view. The same file places a car in a level that has none and
 * deletes cars that enter a trigger area.
 */
#include "game/vehicle/car.h"

#include <cmath>
#include <limits>

#include "game/audio/car_sound.h"
#include "game/audio/sounds_manager.h"
#include "game/common/types.h"
#include "game/enemies/enemy_vehicle.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/behavior_camera.h"
#include "game/level/ui.h"
#include "game/progress/garage.h"
#include "game/progress/progress.h"
#include "game/vehicle/controls.h"
#include "game/vehicle/effects.h"
#include "game/vehicle/parts.h"
#include "game/vehicle/weapon_gun.h"
#include "platform/core/class_state.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"

namespace game {

using platform::JointMotor;
using platform::Ref;
using platform::RigidBody;
using platform::SceneObject;
using platform::WheelJoint;

namespace {

[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::VehicleRefs", [] {
  Engine::car.reset();
  Transmission::car.reset();
  FuelTank::car.reset();
  FuelDatchick::car.reset();
  EnemyVehicle::car.reset();
  BulletPlayer::car.reset();
  InputController::gas = false;
  InputController::brake = false;
});
// A pedal held down through a restart stays held in the new level.
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::InputController",
    [] {
      // The order is gas, then brake; the function below restores by the same indices, so both
      // must change together.
      return platform::Json::array({InputController::gas, InputController::brake});
    },
    [](const platform::Json& j) {
      InputController::gas = j.at(0).get<bool>();
      InputController::brake = j.at(1).get<bool>();
    });

// Needs a <= b. A NaN fails both comparisons and is returned unchanged.
float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

// Shows the first n objects of a list, n clamped to [0, size].
void ShowFirst(const std::vector<Ref<SceneObject>>& objects, int n) {
  // Hiding everything first makes a lower stage take objects away again. A null entry still uses
  // up its place in the count.
  for (auto& o : objects)
    if (o) o->SetActive(false);
  // With 3 objects, n = 5 shows 3 and n = -1 shows none.
  int count = std::max(0, std::min(n, static_cast<int>(objects.size())));
  for (int i = 0; i < count; ++i)
    if (objects[i]) objects[i]->SetActive(true);
}

template <class T>
T* ComponentOf(const Ref<SceneObject>& o) {
  return o ? o->Get<T>() : nullptr;
}

}  // namespace

std::int32_t TruncateToInt(float value) {
  // The range must be tested before the cast, because converting an out-of-range float to an
  // integer is undefined. As a float, 2147483647 rounds up to 2147483648, so >= catches the first
  // value that doesn't fit. 2.9 gives 2 and -2.9 gives -2.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// ---- Stages.

int Car::stageEngine() const {
  // The last argument is the highest stage allowed. A negative countStage becomes 0 so that it
  // can't be mistaken for -1, which is passed when the component is absent and the limit unknown.
  // The other limited stages work the same way.
  auto* e = ComponentOf<Engine>(engine);
  return ReadStage(object().name, PartName::Engine, e ? std::max(0, e->countStage) : -1);
}
void Car::SetStageEngine(int stage) { WriteStage(object().name, PartName::Engine, stage); }
int Car::stageStabs() const {
  auto* s = ComponentOf<Stabs>(stabs);
  return ReadStage(object().name, PartName::Stabs, s ? std::max(0, s->countStage) : -1);
}
void Car::SetStageStabs(int stage) { WriteStage(object().name, PartName::Stabs, stage); }
int Car::stageTransmission() const {
  auto* t = ComponentOf<Transmission>(transmission);
  return ReadStage(object().name, PartName::Transmission, t ? std::max(0, t->countStage) : -1);
}
void Car::SetStageTransmission(int stage) { WriteStage(object().name, PartName::Transmission, stage); }
int Car::stageFuel() const {
  auto* f = ComponentOf<FuelTank>(fuelTank);
  return ReadStage(object().name, PartName::FuelTank, f ? std::max(0, f->countStage) : -1);
}
void Car::SetStageFuel(int stage) { WriteStage(object().name, PartName::FuelTank, stage); }
// Armor and weapon stages are clamped where they are used (SetArmor, SetWeapon), so a car with fewer
// objects than another with the same name still reads the stored value.
int Car::stageArmor() const { return ReadStage(object().name, PartName::Armor); }
void Car::SetStageArmor(int stage) { WriteStage(object().name, PartName::Armor, stage); }
int Car::stageWeapon() const { return ReadStage(object().name, PartName::Weapon); }
void Car::SetStageWeapon(int stage) { WriteStage(object().name, PartName::Weapon, stage); }
int Car::stageWheels() const { return ReadStage(object().name, PartName::Wheel); }
void Car::SetStageWheels(int stage) { WriteStage(object().name, PartName::Wheel, stage); }

// ---- Installation.

void Car::SetEngine() {
  // Stage 0 still applies its settings, then hides the part.
  int stage = stageEngine();
  if (auto* e = ComponentOf<Engine>(engine)) e->SetSettings(stage);
  if (engine) engine->SetActive(stage > 0);
}

void Car::SetFuelTank() {
  int stage = stageFuel();
  if (auto* f = ComponentOf<FuelTank>(fuelTank)) f->SetSettings(stage);
  if (fuelTank) fuelTank->SetActive(stage > 0);
}

void Car::SetArmor() { ShowFirst(armors, stageArmor()); }

void Car::SetTransmission() {
  int stage = stageTransmission();
  if (auto* t = ComponentOf<Transmission>(transmission)) t->SetSettings(stage);
  if (transmission) transmission->SetActive(stage > 0);
}

void Car::SetStabs() {
  int stage = stageStabs();
  if (auto* s = ComponentOf<Stabs>(stabs)) s->SetSettings(stage);
  if (stabs) stabs->SetActive(stage > 0);
}

// Stage n shows the first n weapons. The saw holder's joints let their two connected bodies
// collide, whatever the stage.
void Car::SetWeapon() {
  ShowFirst(weapons, stageWeapon());
  if (sawHolder)
    for (WheelJoint* j : sawHolder->GetAll<WheelJoint>()) j->SetEnableCollision(true);
}

void Car::SetWheels() {
  int stage = stageWheels();
  // The search is not limited to this car's children: every enabled Wheel it finds gets this car's
  // stage.
  for (Wheel* w : platform::FindAll<Wheel>())
    if (w->isActiveAndEnabled()) w->SetSettings(stage);
}

// ---- Flips.

void FlipCounter::Step(float rollDegrees, float dt) {
  // The roll is measured as the shortest turn from 0, so 350 counts as -10. Exactly 120 ends the
  // episode, and so does NaN, because of the negated comparison.
  if (!(std::fabs(platform::DeltaAngle(0.0f, rollDegrees)) > kAngle)) {
    over_ = 0;
    counted_ = false;
    return;
  }
  over_ += dt;
  // With dt = 0.25, four steps reach 1.0 and don't count yet; the fifth does. counted_ then blocks
  // further counts until the roll returns.
  if (!counted_ && over_ > kSeconds) {
    counted_ = true;
    ++count_;
  }
}

// ---- Lifecycle.

void Car::OnCreate() {
  // These references come before the Set calls because the parts reach the car through them when
  // their settings are applied.
  Transmission::car = Ref<Car>(this);
  Engine::car = Ref<Car>(this);
  FuelTank::car = Ref<Car>(this);
  SetEngine();
  SetFuelTank();
  SetArmor();
  SetTransmission();
  SetStabs();
  SetWeapon();
  SetWheels();
  FuelDatchick::car = Ref<Car>(this);
  EnemyVehicle::car = Ref<Car>(this);
}

void Car::OnBegin() {
  Garage::SetIndexCurrentCar(Garage::CarIndexFromName(object().name));
  SoundsManager::CreateCarSound(*this);
  CarSound::car = platform::Ref<Car>(this);
  silencer = Ref<Silencer>(object().FindInChildren<Silencer>());

  wheelJoints.clear();
  wheelMotors.clear();
  for (WheelJoint* j : object().FindAllInChildren<WheelJoint>()) {
    // Joints inactive at this moment are left out for good, so the driving law never writes to
    // them. Both lists grow together: index i means the same wheel in each.
    if (!j->isActiveAndEnabled()) continue;
    wheelJoints.emplace_back(j);
    wheelMotors.push_back(j->motor());
  }

  for (auto& child : object().children())
    if (child->layer == layers::kCarBody) {
      auto* s = child->Add<Spark>();
      s->spark = spark;
    }

  BulletPlayer::car = Ref<SceneObject>(&object());
}

void Car::Fly(bool start) {
  flyCalls_.push_back(start);
  if (start)
    BehaviorCamera::StartFly();
  else
    BehaviorCamera::StopFly();
}

void Car::OnPhysicsStep() {
  // 270 becomes -90 and 180 becomes -180. The sign matters: SlopeTerm and Deaccelaration both
  // depend on it.
  float angle = transform().localRotation();
  if (angle >= 180) angle -= 360;
  angleCar = angle;
  flips_.Step(angleCar, platform::Time::fixedStep);

  // Cleared before any return, so without a physics world flying() is false.
  flyCalls_.clear();
  auto* world = platform::PhysicsWorld::Current();
  if (!world) return;
  platform::Vec3 p = transform().position();
  auto hits = world->CastRay({p.x, p.y}, {0, -1}, 5);
  if (hits.empty()) {
    Fly(true);
    return;
  }
  // Each hit ahead of the first ground hit calls StartFly, and the ground hit ends the loop with
  // StopFly. Hits on part, part, ground record true, true, false; with no ground among them the
  // view stays in flight.
  for (auto& hit : hits) {
    SceneObject* o = hit.collider ? &hit.collider->object() : hit.object;
    if (o && o->tag == tags::kGround) {
      Fly(false);
      return;
    }
    Fly(true);
  }
}

void Car::OnFrame() {
  // An empty tank alone doesn't end the run: corpus must also be slower than 1 unit/s. stoped
  // keeps the result from being shown again each frame.
  if (fuelAmount <= 0 && !stoped) {
    RigidBody* body = corpus.get();
    if (body && body->velocity().Length() < 1) {
      UI::ShowLevelComplete();
      stoped = true;
      PelvantoAdapter::ShowInterstitial();
      platform::Log::Info("ShowInterstitial");
    }
  }
  if (InputController::gas)
    Gas();
  else
    Deaccelaration();
  // Braking comes after gas or coasting, so with both pedals down both act on the motors in the
  // same frame.
  if (InputController::brake) Brake();
  if (platform::Keyboard::Held(platform::Key::G)) Gas();
  if (platform::Keyboard::Held(platform::Key::B)) Brake();
}

// ---- Driving law.

float Car::SlopeTerm() const {
  // The roll in radians times gravity times 80, negated. At 30 degrees and gravity 9.8 it is about
  // -410, so a positive roll weakens the gas and a negative one strengthens it.
  const float pi = 3.1415927f;
  return gravity * -pi * (angleCar / 180.0f) * 80.0f;
}

void Car::WriteMotors() {
  for (std::size_t i = 0; i < wheelMotors.size() && i < wheelJoints.size(); ++i)
    if (WheelJoint* j = wheelJoints[i].get()) j->SetMotor(wheelMotors[i]);
}

void Car::Gas() {
  // An empty tank turns gas into braking, and the added drag helps the car fall below the speed
  // OnFrame waits for.
  if (!(fuelAmount > 0)) {
    if (silencer) silencer->GasUp();
    Brake();
    if (corpus) corpus->SetLinearDrag(1);
    return;
  }
  if (silencer) silencer->StartEngine();
  const float dt = platform::Time::delta;
  fuelAmount -= fuelConsumption * platform::Time::scale * dt;
  const float g = SlopeTerm();
  // Forward is negative, so gas subtracts. With acceleration 1500, a 30 degree roll and dt = 0.02,
  // the speed falls by about 21.8 per frame until it reaches maxSpeed.
  for (auto& m : wheelMotors)
    m.motorSpeed = Clamp(m.motorSpeed - dt * (acceleration + g), maxSpeed, maxBackSpeed);
  WriteMotors();
}

void Car::Deaccelaration() {
  if (silencer) silencer->GasUp();
  if (wheelMotors.empty()) return;
  const float dt = platform::Time::delta;
  // The first motor decides the direction for all wheels.
  const float s0 = wheelMotors[0].motorSpeed;
  const float g = SlopeTerm();
  // The clamp at 0 keeps coasting from reversing the wheels: on the flat with dt = 0.02, -1000
  // becomes -940 and -40 becomes 0. With the default fields the slope term stays below about 2463,
  // less than the 3000 of coasting, so a slope changes how fast the speed fades but not that it
  // does.
  if (s0 < 0 || (s0 == 0 && angleCar < 0)) {
    for (auto& m : wheelMotors) m.motorSpeed = Clamp(m.motorSpeed - dt * (deacceleration + g), maxSpeed, 0);
  } else if (s0 > 0 || (s0 == 0 && angleCar > 0)) {
    for (auto& m : wheelMotors)
      m.motorSpeed = Clamp(m.motorSpeed - dt * ((0 - deacceleration) + g), 0, maxBackSpeed);
  } else {
    return;
  }
  WriteMotors();
}

void Car::Brake() {
  if (wheelMotors.empty()) return;
  const float dt = platform::Time::delta;
  const float s0 = wheelMotors[0].motorSpeed;
  // Braking ignores the slope. At 12000 and dt = 0.02 it takes off 240 per frame, and the clamp
  // stops a speed of 100 at 0 instead of -140.
  if (s0 > 0) {
    for (auto& m : wheelMotors) m.motorSpeed = Clamp(m.motorSpeed - brakeForce * dt, 0, maxBackSpeed);
  } else if (s0 < 0) {
    for (auto& m : wheelMotors) m.motorSpeed = Clamp(m.motorSpeed + brakeForce * dt, maxSpeed, 0);
  } else {
    return;
  }
  WriteMotors();
}

// ---- Other operations.

std::int32_t Car::GetTotalMass() const {
  std::int64_t sum = 0;
  // Each mass is truncated before adding, so two parts of 1.9 give 2. The root's own body is not
  // counted. The 64-bit sum can't wrap before it is limited to the int32 range.
  for (auto& child : object().children())
    if (auto* body = child->Get<RigidBody>()) sum += TruncateToInt(body->mass());
  sum = std::max<std::int64_t>(std::numeric_limits<std::int32_t>::min(),
                               std::min<std::int64_t>(std::numeric_limits<std::int32_t>::max(), sum));
  return static_cast<std::int32_t>(sum);
}

void Car::Stop() {
  for (RigidBody* body : object().FindAllInChildren<RigidBody>())
    if (body->isActiveAndEnabled()) body->SetLinearDrag(3.8f);
}

void Car::Park() {
  // Unlike Stop, this includes inactive bodies. Velocities are zeroed because a kinematic body
  // ignores forces but keeps moving at the velocity it has.
  if (parked_) return;
  parked_ = true;
  for (RigidBody* body : object().FindAllInChildren<RigidBody>()) {
    body->SetVelocity({0, 0});
    body->SetAngularVelocity(0);
    body->SetBodyType(platform::BodyType::Kinematic);
  }
}

// ---- Spawner and destroyer.

void SpawnCar::OnCreate() {
  for (Car* c : platform::FindAll<Car>())
    if (c != nullptr) return;
  int index = Garage::indexCurrentCar();
  // texto stands in only when the index is outside the list; a null entry inside it places
  // nothing.
  const SceneObject* chosen =
      index >= 0 && index < static_cast<int>(cars.size()) ? cars[index].get() : texto.get();
  if (!chosen) return;
  platform::Instantiate(*chosen, transform().position(), 0.0f);
}

void CarDestroyer::OnTriggerEnter(platform::Collider& other) {
  SceneObject& o = other.object();
  // An object with a parent is judged by that parent alone, so the preview tag counts only on
  // objects without one.
  if (SceneObject* parent = o.parent()) {
    if (parent->Get<Car>()) platform::Destroy(parent);
  } else if (o.tag == tags::kCarPreview) {
    platform::Destroy(&o);
  }
}

}  // namespace game
