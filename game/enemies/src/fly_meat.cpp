/*
 * Spawns zombies around a falling car, launches them at it and frees the ones that get stuck in
 * it. An area's OnFrame decides on a burst and SpawnOne creates and counts each zombie; the
 * zombie's OnBegin then launches it and starts its routines. The static counts are shared by all
 * areas and zombies, and a flag in each zombie records what it still owes them. Code that raises a
 * count must therefore set the matching flag as well.
 */
#include "game/enemies/fly_meat.h"

#include <cmath>
#include <string>

#include "game/audio/sounds_manager.h"
#include "game/common/types.h"
#include "game/pool/pool_objects.h"
#include "game/vehicle/car.h"
#include "platform/core/class_state.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/physics.h"

namespace game {

namespace {

// The counts are static and outlive any one scene, so a reset that zeroes them is registered with
// ClassState.
[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::EnemyFlyMeat", [] {
  EnemyFlyMeat::countFlyMeat = 0;
  EnemyFlyMeat::countScrems = 0;
});

float PlaneDistance(platform::Vec3 a, platform::Vec3 b) { return std::hypot(a.x - b.x, a.y - b.y); }

/// Every collider whose shape overlaps `box` as designed: centred at its object's world position, its
/// size unscaled and without its offset, turned by the object's world angle.
std::vector<platform::Ref<platform::Collider>> Overlapping(const platform::BoxCollider& box) {
  // The result is a snapshot of handles, not raw pointers, because the callers wait frames between
  // entries and a collider may be gone by then. OnCarBody checks each handle again for that
  // reason.
  std::vector<platform::Ref<platform::Collider>> out;
  platform::PhysicsWorld* world = platform::PhysicsWorld::Current();
  if (!world) return out;
  const platform::Vec3 at = box.transform().position();
  for (platform::Collider* c : world->OverlapBox({at.x, at.y}, box.size(), box.transform().rotation()))
    out.emplace_back(c);
  return out;
}

bool OnCarBody(const platform::Ref<platform::Collider>& c) {
  return c && c->object().layer == layers::kCarBody;
}

}  // namespace

// ---- EnemyFlyMeat

void EnemyFlyMeat::OnBegin() {
  // The base set-up comes first because it finds the hip, from which OnFrame measures.
  Enemy::OnBegin();
  Launch();
}

void EnemyFlyMeat::Launch() {
  Car* found = platform::FindFirst<Car>();
  if (found) car = platform::Ref<platform::SceneObject>(&found->object());
  auto* body = Get<platform::RigidBody>();
  if (car && body) {
    platform::Vec2 aim = car->transform().position().xy();
    if (auto* carBody = car->Get<platform::RigidBody>()) aim = aim + carBody->velocity() * kAimAhead;
    // The impulse grows with the distance to the aim point, so a farther zombie is thrown harder.
    // A car at (10, 0) moving at (0, -20) is aimed at as (10, -4); from (10, 26) the impulse is
    // (0, -1500).
    body->ApplyImpulse((aim - transform().position().xy()) * kLaunchImpulse);
  }
  // The draw is -1, 0 or 1, so the spin impulse is -70, none or 70.
  if (body)
    body->ApplyAngularImpulse(static_cast<float>(platform::Random::RangeInclusive(-1, 1)) * kSpinImpulse);
  for (auto& c : colliders)
    if (c) c->SetDensity(kLimbDensity);
  StartRoutine(CheckCollliders());
  platform::Log::Info(std::to_string(countScrems) + " ddfhgbjsjgsj");
  if (SoundsManager::enabled() && countScrems < kMaxScreams && !flyScreams.empty()) {
    const platform::ClipRef& clip = CommonUtils::GetRandomItem(flyScreams);
    scream = platform::Ref<platform::SoundSource>(SoundsManager::CreateSound3D(transform(), clip, false));
    ++countScrems;
    screamCounted_ = true;
    // The count follows the clip's length, not the sound source: a 3 s clip is uncounted after 2
    // s, an empty clip after a wait of 0.
    StartRoutine(DelayDecreaseCountScreams(clip ? clip->Length() : 0.0f));
  }
}

platform::Routine EnemyFlyMeat::DelayDecreaseCountScreams(float delay) {
  co_await platform::Wait::Seconds(delay / 1.5f);
  GiveBackScream();
}

void EnemyFlyMeat::OnFrame() {
  if (deactive || !car) return;
  // The limbs move apart from the root once simulated, so the hip is the better measure of where
  // the body is; the root stands in when there is no hip.
  const platform::Transform& from = hip ? hip->transform() : transform();
  if (PlaneDistance(car->transform().position(), from.position()) > kSwitchOffDistance) SwitchOff();
}

void EnemyFlyMeat::SwitchOff() {
  deactive = true;
  GiveBackZombie();
  GiveBackScream();
  // Stopping the routines also ends the scream's delayed uncount, so the scream has to be given
  // back in this method. deactive is set first and keeps OnFrame from repeating the switch-off.
  StopAllRoutines();
  object().SetActive(false);
}

void EnemyFlyMeat::GiveBackZombie() {
  // The flag makes repeated calls harmless, such as SwitchOff followed by OnDestroy. A zombie that
  // no area marked never lowers the count.
  if (!counted_) return;
  counted_ = false;
  --countFlyMeat;
}

void EnemyFlyMeat::GiveBackScream() {
  if (!screamCounted_) return;
  screamCounted_ = false;
  --countScrems;
}

// Only the scream is returned here; the zombie itself stays counted until SwitchOff or OnDestroy.
void EnemyFlyMeat::OnDisable() {
  // Switching the object off ends its routines, the scream's delayed uncount with them.
  if (!object().activeInHierarchy()) GiveBackScream();
}

void EnemyFlyMeat::OnDestroy() {
  GiveBackZombie();
  GiveBackScream();
}

void EnemyFlyMeat::OnTriggerEnter(platform::Collider& other) {
  // The base call downs the zombie and starts simulating its limbs, so the velocities below go to
  // bodies the physics already moves.
  Enemy::OnTriggerEnter(other);
  const std::string& tag = other.object().tag;
  if (tag != tags::kCar && tag != tags::kBulletPlayer) return;
  if (animator) platform::Destroy(animator.get());
  auto* body = Get<platform::RigidBody>();
  if (!body) return;
  const platform::Vec2 v = body->velocity();
  const float w = body->angularVelocity();
  for (auto& c : colliders) {
    if (!c) continue;
    if (auto* limb = c->object().Get<platform::RigidBody>()) {
      limb->SetVelocity(v);
      limb->SetAngularVelocity(w);
    }
  }
}

platform::Routine EnemyFlyMeat::CheckCollliders() {
  // A zombie without limbs has nothing to unstick.
  if (colliders.empty()) co_return;
  co_await platform::Wait::Seconds(platform::Random::Range(1.0f, 5.0f));
  for (;;) {
    for (std::size_t i = 0; i < colliders.size(); ++i) {
      platform::Collider* c = colliders[i].get();
      auto* box = c ? c->object().Get<platform::BoxCollider>() : nullptr;
      if (box) {
        platform::Ref<platform::BoxCollider> part(box);
        for (const auto& other : Overlapping(*box)) {
          // A frame passes before each entry is examined, so both the other collider and this part
          // are checked after the wait, not before.
          co_await platform::Wait::NextFrame();
          if (OnCarBody(other) && part) co_await ObserveCollider(part);
        }
      }
      // This wait is reached for every index, including null entries and parts without a box, so
      // each pass over the list yields. With an empty list the endless loop would never yield,
      // which the early return prevents.
      co_await platform::Wait::NextFrame();
    }
  }
}

// CheckCollliders awaits this routine, so a zombie has one part pushed at a time. Each round
// pushes at most once, then waits and tests the overlap afresh; a round that meets no car body
// ends the routine.
platform::Routine EnemyFlyMeat::ObserveCollider(platform::Ref<platform::BoxCollider> col) {
  int tries = 0;
  co_await platform::Wait::Seconds(kPushPeriod);
  for (;;) {
    if (!col) co_return;
    bool pushed = false;
    for (const auto& other : Overlapping(*col)) {
      if (!OnCarBody(other)) {
        co_await platform::Wait::NextFrame();
        if (!col) co_return;
        continue;
      }
      // tries counts the pushes already made, 0 to 3 during the first four, so the test first
      // holds at the fifth, where tries is 4.
      if (tries > kPushesBeforeOwnLayer - 1) {
        for (auto& c : colliders)
          if (c) c->object().layer = layers::kFlyingZombie;
      }
      if (auto* body = col->object().Get<platform::RigidBody>()) body->ApplyImpulse({kPushImpulse, 0});
      ++tries;
      pushed = true;
      break;
    }
    if (!pushed) co_return;
    co_await platform::Wait::Seconds(kPushPeriod);
  }
}

// ---- AreaSpawnFlyMeat

void AreaSpawnFlyMeat::OnBegin() { StartRoutine(FindCar()); }

platform::Routine AreaSpawnFlyMeat::FindCar() {
  co_await platform::Wait::NextFrame();
  // If no car is found, carBody stays empty and OnFrame never starts a burst.
  if (Car* found = platform::FindFirst<Car>()) {
    car = platform::Ref<platform::SceneObject>(&found->object());
    carBody = platform::Ref<platform::RigidBody>(found->object().Get<platform::RigidBody>());
  }
}

namespace {
// Only the direct parent is looked at, so the car's root and the driver's limbs, whose parent is
// the driver, do not count.
bool IsCarPart(const platform::Collider& other) {
  const platform::SceneObject* parent = other.object().parent();
  return parent && parent->Get<Car>() != nullptr;
}
}  // namespace

void AreaSpawnFlyMeat::OnTriggerEnter(platform::Collider& other) {
  if (IsCarPart(other)) stayInto = true;
}

void AreaSpawnFlyMeat::OnTriggerExit(platform::Collider& other) {
  if (IsCarPart(other)) stayInto = false;
}

// The limit is tested once per burst, so a burst begun at 7 can end at 10. With even draws the
// loop goes on with chance 3/4, then 1/2, then 1/4, which gives no zombie in 8 of 32 bursts, one
// in 12, two in 9 and three in 3.
void AreaSpawnFlyMeat::OnFrame() {
  // Time also adds up while the car is outside, so a car that enters already falling can meet a
  // burst at once.
  timer += platform::Time::delta;
  if (!stayInto || !carBody || !(carBody->velocity().y < kFallSpeed) || !(timer > kPeriod) ||
      EnemyFlyMeat::countFlyMeat > kMaxAlive)
    return;
  // A new draw before every spawn: one more zombie while the count is below it.
  for (int i = 0; i < platform::Random::RangeInclusive(0, kMaxBurst); ++i) SpawnOne();
  // A burst that spawned nothing restarts the wait too.
  timer = 0;
}

EnemyFlyMeat* AreaSpawnFlyMeat::SpawnOne() {
  if (!car || enemyFlyMeat.empty()) return nullptr;
  const platform::Vec2 centre = car->transform().position().xy();
  platform::Vec2 at;
  // Points nearer than 21 are drawn again, which keeps zombies from appearing on top of the car.
  // About 70 percent of the disc of radius 38 lies in the ring, so one or two draws usually do.
  do {
    at = centre + platform::Random::InsideUnitCircle() * kRingOuter;
  } while (std::hypot(at.x - centre.x, at.y - centre.y) < kRingInner);
  const platform::Ref<platform::SceneObject>& tmpl = CommonUtils::GetRandomItem(enemyFlyMeat);
  const float angle = static_cast<float>(platform::Random::RangeInclusive(0, 179));
  if (!tmpl) return nullptr;
  platform::SceneObject* copy = platform::Instantiate(*tmpl, platform::Vec3{at.x, at.y, 0}, angle);
  if (!copy) return nullptr;
  // Only a zombie can give its count back, so a template without one counts nothing.
  auto* zombie = copy->Get<EnemyFlyMeat>();
  if (!zombie) return nullptr;
  // The count and the mark belong together and come after every early return, so a failed spawn
  // leaves the count unchanged.
  ++EnemyFlyMeat::countFlyMeat;
  zombie->MarkCounted();
  return zombie;
}

}  // namespace game
