/*
 * Applies upgrade stages to the car: a part samples its curves at the stage number and writes the
 * result to the car, its wheel joints or its own object. The end keys of the acceleration, speed,
 * fuel and suspension curves come from plain min and max fields, seeded once by whichever runs
 * first, OnCreate or SetSettings. The wheel also places dirt effects while it spins or slides on
 * the ground.
 */
#include "game/vehicle/parts.h"

#include <cmath>

#include "game/common/types.h"
#include "game/vehicle/car.h"
#include "platform/core/runtime.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/render/particles.h"
#include "platform/render/sprite_renderer.h"

namespace game {

using platform::Curve;
using platform::CurveKey;

// Puts the two given keys in place of the curve's first two and keeps the rest. With keys at 0, 1
// and 3 and new ones at 0 and 3, the old keys at 0 and 1 go by index and the one at 3 goes because
// its time is taken.
void SeedEndKeys(Curve& curve, float t0, float v0, float t1, float v1) {
  if (curve.KeyCount() < 2) {
    // Fewer than two keys: key 0 (if any) is replaced, the rest added where their time is free.
    if (curve.KeyCount() == 1) curve.RemoveKey(0);
    curve.AddKey({t0, v0, 0, 0});
    curve.AddKey({t1, v1, 0, 0});
    return;
  }
  // Keys 0 and 1 replaced; a later key at a time the new keys take is dropped, so the result is the
  // same whatever order the replacements would be made in.
  std::vector<CurveKey> keys{{t0, v0, 0, 0}, {t1, v1, 0, 0}};
  for (std::size_t i = 2; i < curve.Keys().size(); ++i) keys.push_back(curve.Keys()[i]);
  curve = Curve(std::move(keys), curve.Extrapolation());
}

namespace {
void ScaleUniform(platform::SceneObject& o, float s) { o.transform().SetLocalScale({s, s, s}); }
}  // namespace

// ---- Engine.

void Engine::Seed() {
  // Seeding happens once, so later changes to the min, max or countStage fields do not reach the
  // curve.
  if (seeded_) return;
  seeded_ = true;
  // Stages count from 0: with countStage 5 the maximum sits at stage 4.
  SeedEndKeys(curveAcceleration, 0, minAcceleration, static_cast<float>(countStage - 1), maxAcceleration);
}
void Engine::OnCreate() { Seed(); }

void Engine::SetSettings(int stage) {
  Seed();
  const float t = static_cast<float>(stage);
  ScaleUniform(object(), curveScale.Evaluate(t));
  if (Car* c = car.get()) c->SetAcceleration(TruncateToInt(curveAcceleration.Evaluate(t)));
  for (auto& kit : engineKit)
    if (kit) kit->SetActive(false);
  // Stage 3 shows kits 0 and 1; stages 0 and 1 show none. All kits were hidden first, so going
  // down a stage also removes parts.
  for (int i = 0; i < stage - 1 && i < static_cast<int>(engineKit.size()); ++i)
    if (engineKit[i]) engineKit[i]->SetActive(true);
}

// ---- Transmission.

void Transmission::Seed() {
  if (seeded_) return;
  seeded_ = true;
  SeedEndKeys(curveMaxSpeed, 0, minSpeed, static_cast<float>(countStage - 1), maxSpeed);
}
void Transmission::OnCreate() { Seed(); }

void Transmission::SetSettings(int stage) {
  Seed();
  if (Car* c = car.get()) c->SetMaxSpeed(TruncateToInt(curveMaxSpeed.Evaluate(static_cast<float>(stage))));
}

// ---- Fuel tank.

void FuelTank::Seed() {
  if (seeded_) return;
  seeded_ = true;
  // Added to whatever the curve holds; a key at a time already taken is not added.
  curveFuelVolume.AddKey(0, minFuel);
  // The maximum sits at countStage itself, one step later than for the engine and transmission.
  curveFuelVolume.AddKey(static_cast<float>(countStage), maxFuel);
}
void FuelTank::OnCreate() { Seed(); }

void FuelTank::SetSettings(int stage) {
  Seed();
  // An inactive tank changes neither its scale nor the car's fuel.
  if (!object().activeInHierarchy()) return;
  const float t = static_cast<float>(stage);
  ScaleUniform(object(), scaleCurve.Evaluate(t));
  if (Car* c = car.get()) c->fuelAmount = curveFuelVolume.Evaluate(t);
}

// ---- Suspension.

void Stabs::Seed() {
  if (seeded_) return;
  seeded_ = true;
  SeedEndKeys(curveSuspension, 0, minFrequency, static_cast<float>(countStage), maxFrequency);
}
void Stabs::OnCreate() { Seed(); }

void Stabs::SetSettings(int stage) {
  Seed();
  platform::SceneObject* car = object().parent();
  if (!car) return;
  const float frequency = curveSuspension.Evaluate(static_cast<float>(stage));
  for (platform::WheelJoint* j : car->FindAllInChildren<platform::WheelJoint>()) {
    if (!j->isActiveAndEnabled() || !j->connectedBody) continue;
    // Only joints that hold a body on the wheel layer are retuned; other wheel joints under the
    // car keep their frequency.
    if (j->connectedBody->object().layer != layers::kCarWheels) continue;
    platform::JointSuspension s = j->suspension();
    s.frequency = frequency;
    j->SetSuspension(s);
  }
}

// ---- Wheel.

void Wheel::SetSettings(int stage) {
  // The sprite list sets the range of stages: 3 sprites allow 0 to 2. Outside it, or at an empty
  // entry, the wheel keeps both sprite and radius.
  if (stage < 0 || stage >= static_cast<int>(wheelSprites.size()) || !wheelSprites[stage]) return;
  auto* renderer = object().Get<platform::SpriteRenderer>();
  if (!renderer) return;
  renderer->sprite = wheelSprites[stage];
  auto* circle = object().Get<platform::CircleCollider>();
  if (!circle) return;
  circle->SetRadius(curveRadius.Evaluate(static_cast<float>(stage)));
}

namespace {
void StopEmitters(platform::SceneObject& o) {
  for (auto* e : o.FindAllInChildren<platform::ParticleEmitter>(true)) e->Stop();
}
}  // namespace

void Wheel::StopDirt() {
  if (dirt.size() < 2 || !dirt[0] || !dirt[1]) return;
  StopEmitters(*dirt[0]);
  StopEmitters(*dirt[1]);
}

bool Wheel::ThrowsDirt(float speed, float turns) {
  // The first case is a spinning wheel: at speed 5 with 3 turns, 5 is below 5.7. The second is a
  // sliding one: speed 10 with 4 turns. At speed 5 with 2 turns the limit is 3.8, so there is no
  // dirt.
  return (speed > 2 && speed < 1.9f * turns) || (speed > 8 && turns < 5);
}

void Wheel::OnContactStay(const platform::Collision& collision) {
  if (!collision.otherObject || collision.otherObject->tag != tags::kGround) return;
  auto* body = object().Get<platform::RigidBody>();
  if (!body) return;
  const float v = body->velocity().Length();
  // The sign is dropped so that both rolling directions count alike: -720 gives 2.
  const float r = std::fabs(body->angularVelocity() / 360.0f);
  if (!ThrowsDirt(v, r)) {
    StopDirt();
    return;
  }
  dirt.resize(2);
  if (!dirt[0] || !dirt[1]) {
    // Both templates are checked before either is copied, so that a half-made pair cannot arise
    // here.
    if (particleDirt.size() < 2 || !particleDirt[0] || !particleDirt[1]) return;
    platform::SceneObject* parent = object().parent();
    if (!parent) return;
    dirt[0] =
        platform::Ref<platform::SceneObject>(platform::Instantiate(*particleDirt[0], parent->transform()));
    dirt[1] =
        platform::Ref<platform::SceneObject>(platform::Instantiate(*particleDirt[1], parent->transform()));
  }
  if (collision.contacts.empty()) return;
  const platform::Vec2 at = collision.contacts[0].point;
  dirt[0]->transform().SetPosition(platform::Vec3{at.x, at.y, 0});
  dirt[1]->transform().SetPosition(platform::Vec3{at.x, at.y, 0});
}

void Wheel::OnContactEnd(const platform::Collision&) { StopDirt(); }

}  // namespace game
