#include "game/vehicle/car_script.h"

#include "game/vehicle/controls.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"

namespace game {

using platform::Ref;
using platform::RigidBody;
using platform::SceneObject;
using platform::WheelJoint;

namespace {

float Clamp(float x, float a, float b) { return x < a ? a : (x > b ? b : x); }

// A control that is missing from the list or empty counts as not pressed.
bool Pressed(const std::vector<Ref<ClickScript>>& controls, std::size_t i) {
  return i < controls.size() && controls[i] && controls[i]->clickedIs;
}

void Deactivate(SceneObject* o) {
  if (o) o->SetActive(false);
}

float MassOf(const SceneObject& o) {
  const RigidBody* body = o.Get<RigidBody>();
  return body ? body->mass() : 0.0f;
}

}  // namespace

void CarScript::OnBegin() { StartRoutine(Start()); }

platform::Routine CarScript::Start() {
  if (p_HUD) p_HUD->SetActive(true);
  if (p_LevelComplete) p_LevelComplete->SetActive(false);
  platform::Device::keepAwake = true;

  wheelJoints.clear();
  for (WheelJoint* j : object().GetAll<WheelJoint>()) wheelJoints.emplace_back(j);
  // Joint 0 is the front wheel and joint 1 the back one; OnPhysicsStep writes the motors back by
  // the same indices.
  if (wheelJoints.size() >= 2) {
    backWheel = wheelJoints[1]->motor();
    frontWheel = wheelJoints[0]->motor();
  }
  isGas = false;

  const auto& children = object().children();
  // Rest heights come from the first two children, so their order matters. A custom car leaves
  // mojno alone here and gets no heights.
  if (!customCar && children.size() >= 2) {
    posYWheel = children[0]->transform().localPosition().y;
    posYWheel2 = children[1]->transform().localPosition().y;
    mojno = true;
  }

  // The button is looked up one frame later, so OnPhysicsStep does nothing until then.
  co_await platform::Wait::NextFrame();
  btnActiveBlood = Ref<SceneObject>(platform::FindByName("Btn Enable Blood"));
}

void CarScript::HoldWheelHeights() {
  const bool tank = object().name.find("Tank") != std::string::npos;
  const float above = tank ? 0.39f : 1.1f;
  const float below = -0.5f;
  const auto& children = object().children();
  const float rest[2] = {posYWheel, posYWheel2};
  for (std::size_t i = 0; i < 2 && i < children.size(); ++i) {
    platform::Transform& t = children[i]->transform();
    const platform::Vec3 p = t.localPosition();
    const float off = p.y - rest[i];
    // A wheel is snapped back only once it leaves its band. With a rest height of -0.6 and the 1.1
    // limit, a wheel at 0.6 is 1.2 too high and returns to -0.6, while one at 0.4 stays. Its x is
    // kept.
    if (off > above || off < below) t.SetLocalPosition({p.x, rest[i], -0.05f});
  }
}

void CarScript::OnPhysicsStep() {
  // The car drives only once the blood button has been found, and only on two wheel joints.
  if (!btnActiveBlood || wheelJoints.size() < 2) return;
  const float dt = platform::Time::fixedStep;

  if (mojno) HoldWheelHeights();

  // The front motor follows the back one, one step behind.
  frontWheel.motorSpeed = backWheel.motorSpeed;

  float angle = transform().localRotation();
  if (angle >= 180) angle -= 360;
  angleCar = angle;

  const bool gas = Pressed(ControlCar, 0);
  const bool brake = Pressed(ControlCar, 1);
  const float pi = 3.1415927f;
  const float g = gravity * -pi * (angleCar / 180.0f) * 80.0f;
  // Gas or coasting is applied first and the brake second, all on this local value, so the joints
  // receive just the final speed. With both pedals held, the brake takes its share from the speed
  // the gas has just set.
  float s = backWheel.motorSpeed;
  if (gas) s = Clamp(s - dt * (acceleration + g), maxSpeed, maxBackSpeed);
  if (!gas && (s < 0 || (s == 0 && angleCar < 0)))
    s = Clamp(s - dt * (deacceleration + g), maxSpeed, 0);
  else if (!gas && (s > 0 || (s == 0 && angleCar > 0)))
    s = Clamp(s - dt * ((0 - deacceleration) + g), 0, maxBackSpeed);
  if (brake && s > 0)
    s = Clamp(s - brakeForce * dt, 0, maxBackSpeed);
  else if (brake && s < 0)
    s = Clamp(s + brakeForce * dt, maxSpeed, 0);
  backWheel.motorSpeed = s;

  if (WheelJoint* j = wheelJoints[1].get()) j->SetMotor(backWheel);
  if (WheelJoint* j = wheelJoints[0].get()) j->SetMotor(frontWheel);
  // Joints beyond the first two turn with the back wheel's new speed, not the front wheel's
  // delayed one.
  for (std::size_t i = 2; i < wheelJoints.size(); ++i)
    if (WheelJoint* j = wheelJoints[i].get()) j->SetMotor(backWheel);

  if (gas) {
    SceneObject* hud = p_HUD.get();
    // The background hint is looked up only until the first gas step with isGas still false; the
    // two objects below are hidden on every gas step.
    if (!isGas && hud)
      if (platform::Transform* hint = hud->transform().Child("btn_Switch Background"))
        Deactivate(&hint->object());
    isGas = true;
    if (hud && hud->children().size() > 1) Deactivate(hud->children()[1].get());
    Deactivate(btnActiveBlood.get());
  }
}

// ---- Stuck check.

void CarScript::RunCheck() {
  oldPos = transform().position().xy();
  StartRoutine(CheckStuck());
}

platform::Routine CarScript::CheckStuck() {
  const int limit = numberLevel == 7 ? kStuckChecksLevel7 : kStuckChecks;
  co_await platform::Wait::Seconds(kCheckSeconds);
  const platform::Vec2 now = transform().position().xy();
  // A car that has never had gas is not stuck: the player has not driven yet.
  if (!isGas) {
    steps = 0;
  } else if (platform::Distance(oldPos, now) < kStuckDistance) {
    ++steps;
    if (steps >= limit) LevelComplete();
  } else {
    steps = 0;
  }
  oldPos = now;
  if (steps < limit) StartRoutine(CheckStuck());
  if (transform().position().Length() > kWorldRadius) LevelComplete();
}

void CarScript::LevelComplete() {
  // A kinematic body no longer reacts to forces or gravity, so the car stops being pushed about by
  // the simulation.
  if (RigidBody* body = object().Get<RigidBody>()) body->SetBodyType(platform::BodyType::Kinematic);
  if (p_HUD) p_HUD->SetActive(false);
  if (p_LevelComplete) p_LevelComplete->SetActive(true);
}

// ---- Launch.

float CarScript::GetTotalMass() const {
  float mass = 0;
  if (customCar) {
    for (auto& child : object().children()) mass += MassOf(*child);
    // The parent's children include this object, so its own mass enters through this loop; without
    // a parent it is not counted.
    if (const SceneObject* parent = object().parent())
      for (auto& sibling : parent->children()) mass += MassOf(*sibling);
    return mass;
  }
  mass = MassOf(object());
  for (auto& child : object().children()) mass += MassOf(*child);
  return mass;
}

void CarScript::Placed() {
  transform().SetLocalRotation(0);
  float m = GetTotalMass();
  if (object().name.find("Locker") != std::string::npos) m *= 3;
  RigidBody* body = object().Get<RigidBody>();
  if (!body) return;
  // The push grows with the total mass but acts on this body alone. A mass of 4 at time scale 1
  // gives 1200 upwards, or 3600 for a Locker.
  body->ApplyForce(platform::Vec2{0, 1} * (m / platform::Time::scale) * 300.0f, platform::ForceMode::Force);
  body->SetAngularVelocity(0);
}

// ---- Rewarded-video callbacks.

void CarScript::onRewardedVideoLoaded() { platform::Log::Info("Video loaded"); }
void CarScript::onRewardedVideoFailedToLoad() { platform::Log::Info("Video failed"); }
void CarScript::onRewardedVideoShown() { platform::Log::Info("Video shown"); }
void CarScript::onRewardedVideoClosed(bool) { platform::Log::Info("Video closed"); }
void CarScript::onRewardedVideoClosedMessage(const std::string& finished) {
  // Any other text, including an empty one, counts as not finished.
  onRewardedVideoClosed(finished == "true" || finished == "True" || finished == "1");
}

}  // namespace game
