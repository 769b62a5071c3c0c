/*
 * Handles largely independent scene components, driven by engine callbacks for contacts, triggers
 * and frames. The saw code reacts to limbs and rewrites a wheel joint's motor, while the
 * activation area stores and switches off what its box holds until a car part enters. The
 * diagnostics work as a pair: one routine attaches counters and logs their shared static total.
 * The parallax component feeds the strip a position each frame, and the strip lays its tiles out
 * from scratch.
 */
#include "game/world/hazards.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/audio/sounds_manager.h"
#include "game/pool/pool_objects.h"
#include "game/vehicle/car.h"
#include "game/world/obstacles.h"
#include "platform/core/class_state.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"

namespace game {

namespace {

[[maybe_unused]] const bool kRegistered = platform::ClassState::Register(
    "game::CollisionContactCounter", [] { CollisionContactCounter::value = 0; });
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::CollisionContactCounter", [] { return platform::Json(CollisionContactCounter::value); },
    [](const platform::Json& j) { CollisionContactCounter::value = j.get<int>(); });

/// Whether the object carries a component of the registered type `name` or of a type derived from it.
/// The limbs and enemies are found this way, so these helpers need not know their classes.
bool CarriesType(const platform::SceneObject& object, const char* name) {
  const platform::TypeInfo* wanted = platform::TypeRegistry::Get().Find(name);
  if (!wanted) return false;
  for (auto& c : object.components())
    if (const platform::TypeInfo* t = c->type(); t && t->IsA(*wanted)) return true;
  return false;
}

}  // namespace

// ---- Saw

void Saw::OnContactBegin(const platform::Collision& collision) {
  if (!collision.otherObject || !CarriesType(*collision.otherObject, "StickPart")) return;
  if (source || sounds.empty()) return;
  source = SoundsManager::CreateSound3D(transform(), CommonUtils::GetRandomItem(sounds), false);
}

// ---- SawHandler

void SawHandler::OnBegin() {
  for (auto* joint : platform::FindAll<platform::WheelJoint>()) {
    // The joint may sit on another object, so the whole scene is searched and matched by the
    // connected body.
    if (joint->connectedBody && &joint->connectedBody->object() == &object()) {
      wj2d = joint;
      return;
    }
  }
}

void SawHandler::OnLateFrame() {
  if (!wj2d) return;
  platform::JointMotor motor = wj2d->motor();
  if (inverse) motor.motorSpeed = std::fabs(motor.motorSpeed);
  // Works on the speed left by the last frame, so it compounds: with reducer 2, a speed of 400
  // becomes 200, then 100.
  if (reducer != 0) motor.motorSpeed /= reducer;
  wj2d->SetMotor(motor);
}

// ---- ActivatorObjects

bool ActivatorObjects::Manages(const platform::SceneObject& object) {
  return object.Get<DestructabaleObstacle>() || object.Get<Tower>() || CarriesType(object, "Enemy");
}

void ActivatorObjects::OnBegin() { StartRoutine(CollectObjects()); }

platform::Routine ActivatorObjects::CollectObjects() {
  platform::BoxCollider* area = Get<platform::BoxCollider>();
  if (area) area->SetEnabled(false);
  co_await platform::Wait::NextFrame();
  // Enabling, query and switching off run without a wait between them, so the list is filled
  // before an entry can arrive.
  if (area) area->SetEnabled(true);
  platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
  if (!area || !world) co_return;
  platform::Vec3 centre = transform().position();
  for (platform::Collider* c :
       world->OverlapBox({centre.x, centre.y}, area->size(), transform().localRotation())) {
    platform::SceneObject& o = c->object();
    if (&o == &object() || !Manages(o)) continue;
    // An object with several colliders can turn up once for each; it must be listed only once.
    if (std::any_of(objects.begin(), objects.end(), [&](const auto& r) { return r.get() == &o; })) continue;
    objects.emplace_back(&o);
    o.SetActive(false);
  }
}

void ActivatorObjects::OnTriggerEnter(platform::Collider& other) {
  platform::Transform* parent = other.transform().parent();
  // Only a direct child of the object with Car counts; a collider nested deeper does not.
  if (!parent || !parent->object().Get<Car>()) return;
  for (auto& o : objects)
    if (o) o->SetActive(true);
}

// ---- EbayjaZatichka

void EbayjaZatichka::OnFrame() {
  // Sets full volume while sound is on, so another volume given to this source lasts only until
  // the next frame.
  if (auto* source = Get<platform::SoundSource>()) source->volume = SoundsManager::enabled() ? 1.0f : 0.0f;
}

// ---- contact diagnostics

void CollisionContactCounter::OnContactBegin(const platform::Collision&) {
  ++value;
  c = true;
}

void CollisionContactCounter::OnContactEnd(const platform::Collision&) {
  --value;
  c = false;
}

void CollisionContactCounter::OnDisable() {
  if (c) --value;
}

platform::Routine Optimizator::CheckActiveRigidbody() {
  for (;;) {
    for (auto* body : platform::FindAll<platform::RigidBody>()) {
      platform::SceneObject& o = body->object();
      // Skipping objects that already have a counter keeps repeated passes from adding a second
      // one, which would count contacts twice.
      if (!o.activeSelf() || !body->simulated() || !o.Get<platform::Collider>() ||
          o.Get<CollisionContactCounter>())
        continue;
      o.Add<CollisionContactCounter>();
    }
    platform::Log::Info("колууумус - " + std::to_string(CollisionContactCounter::value));
    co_await platform::Wait::Seconds(0.5);
  }
}

// ---- Follow

void Follow::OnLateFrame() {
  // The offset is added in world axes, so it does not turn with the target.
  if (target) transform().SetPosition(target->transform().position() + offset);
}

// ---- SpriteCycle

void SpriteCycle::OnCreate() { SetPosition(0); }

void SpriteCycle::SetPosition(float value) {
  float scale = transform().localScale().x;
  mPosition = scale > 0 ? value / scale : value;
  auto width = [](const platform::SpriteRenderer& r) { return r.sprite->size().x; };
  float x = 0;
  for (auto& ref : spriteRenderers) {
    if (!ref || !ref->sprite) continue;
    // Each layout starts again from the unshifted row, so shifts do not add up from call to call.
    ref->transform().SetLocalPosition({x, 0, 0});
    x += width(*ref);
  }
  totalWidth = x;
  // A strip without width stops here, since fmod by zero would give NaN positions.
  if (totalWidth <= 0) return;
  // fmod keeps the sign, so the shift stays under one strip width either way and a single wrap per
  // tile is enough. Two tiles 10 wide at position 35 give a shift of 15: the first lands at 15,
  // the second at 25 and wraps to 5. At -15 they land at 5 and -5.
  float s = std::fmod(mPosition, totalWidth);
  for (auto& ref : spriteRenderers) {
    if (!ref || !ref->sprite) continue;
    platform::Vec3 local = ref->transform().localPosition();
    float w = width(*ref);
    float tx = local.x + s;
    if (tx <= -w)
      tx += totalWidth;
    else if (tx > totalWidth)
      tx -= totalWidth;
    ref->transform().SetLocalPosition({tx - offset * totalWidth, local.y, local.z});
  }
}

// ---- SpriteCycleParallax

void SpriteCycleParallax::OnCreate() { spriteCicle = Get<SpriteCycle>(); }

void SpriteCycleParallax::OnBegin() {
  if (target) return;
  if (platform::Camera* cam = platform::Camera::main())
    target = platform::Ref<platform::SceneObject>(&cam->object());
}

void SpriteCycleParallax::OnFrame() {
  if (!target || !spriteCicle) return;
  platform::Vec3 t = target->transform().position();
  spriteCicle->SetPosition(t.x * factor.x);
  platform::Vec3 local = transform().localPosition();
  transform().SetLocalPosition({local.x, t.y * factor.y, local.z});
}

}  // namespace game
