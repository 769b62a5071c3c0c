/*
 * Holds structures together until they are hit, then frees their pieces and clears them away
 * behind the car. CollectPieces freezes the pieces at the start; a trigger entry releases them,
 * starts the CheckParts routine and asks MakeSound for a breaking sound. Sounds are limited by
 * shared counters, and a structure that raised one gives its count back when the clip's time is up
 * or when it is switched off or destroyed. ObstaclePart separately throws pieces out of crowded
 * contacts, using a shared list and a contact budget.
 */
#include "game/world/obstacles.h"

#include <algorithm>
#include <cmath>

#include "game/audio/sounds_manager.h"
#include "game/common/types.h"
#include "game/pool/pool_objects.h"
#include "game/vehicle/car.h"
#include "platform/core/class_state.h"
#include "platform/core/random.h"
#include "platform/core/runtime.h"
#include "platform/render/sprite_renderer.h"

namespace game {

namespace {

[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::Obstacles", [] {
  DestructabaleObstacle::countSounds = 0;
  Tower::countSounds = 0;
  BreakableStructure::maxPieceSpeed = 0;
  ObstaclePart::allObstacles.clear();
});
// The sound counts outlive a level whose sounds were still playing when it ended.
[[maybe_unused]] const bool kCarried = platform::ClassState::RegisterCarried(
    "game::Obstacles",
    [] {
      // The array order is part of the carried format: the restoring function reads index 0 for
      // obstacles and 1 for towers.
      return platform::Json::array({DestructabaleObstacle::countSounds, Tower::countSounds});
    },
    [](const platform::Json& j) {
      DestructabaleObstacle::countSounds = j.at(0).get<int>();
      Tower::countSounds = j.at(1).get<int>();
    });

bool NearlyZeroAngle(float degrees) {
  // The angle is measured to the nearest full turn, so 359.995 gives 0.005 and passes, as does
  // -360, while 90 stays 90 and fails.
  float a = std::fmod(std::fabs(degrees), 360.0f);
  return std::min(a, 360.0f - a) < 0.01f;
}

/// The enabled trigger area on the structure's root, or nullptr.
platform::Collider* TriggerArea(platform::SceneObject& root) {
  for (auto* c : root.GetAll<platform::Collider>())
    if (c->isTrigger()) return c;
  return nullptr;
}

}  // namespace

// ---- BreakableStructure

void BreakableStructure::CollectPieces() {
  if (Car* found = platform::FindFirst<Car>()) car = platform::Ref<platform::SceneObject>(&found->object());
  bodyes.clear();
  for (auto* body : object().FindAllInChildren<platform::RigidBody>()) {
    // Pieces stay out of the simulation until a trigger releases them, so the structure stands
    // still.
    body->SetSimulated(false);
    bodyes.emplace_back(body);
  }
}

platform::Routine BreakableStructure::CheckParts() {
  // The random start keeps structures broken together from scanning in step.
  co_await platform::Wait::Seconds(platform::Random::Range(0.1f, 1.5f));
  for (;;) {
    for (std::size_t i = 0; i < bodyes.size(); ++i) {
      platform::RigidBody* piece = bodyes[i].get();
      // Only pieces with a smaller x than the car are candidates, so nothing ahead of it is
      // removed.
      if (piece && car && piece->transform().position().x < car->transform().position().x) {
        co_await platform::Wait::NextFrame();
        // The piece or the car may be gone after the wait, so the reference is read and tested
        // again.
        piece = bodyes[i].get();
        if (piece && car && piece->object().activeSelf()) {
          platform::Vec3 a = piece->transform().position(), b = car->transform().position();
          // Depth is ignored: offsets of 3 in x and 4 in y make a distance of 5 whatever the z
          // values are.
          if (std::hypot(a.x - b.x, a.y - b.y) > kSwitchOffDistance) {
            piece->object().SetActive(false);
            // The activeSelf test above means a piece already switched off is not counted again.
            ++countDisableParts;
            co_await platform::Wait::NextFrame();
          }
        }
      }
      // At least one frame passes per piece, so a pass over 40 pieces takes 40 frames or more,
      // which spreads the cost.
      co_await platform::Wait::NextFrame();
    }
    // With 12 pieces the root goes off once 12 have been counted. That also ends this endless
    // routine, and OnDisable returns a sound count still owed.
    if (countDisableParts == static_cast<int>(bodyes.size())) object().SetActive(false);
    co_await platform::Wait::NextFrame();
  }
}

void BreakableStructure::OnPhysicsStep() {
  // Nothing is measured before the release. The maximum is shared by all structures and ends up in
  // DumpWorld.
  if (!released_) return;
  for (auto& ref : bodyes) {
    const platform::RigidBody* piece = ref.get();
    if (piece && piece->simulated() && piece->isActiveAndEnabled())
      maxPieceSpeed = std::max(maxPieceSpeed, piece->velocity().Length());
  }
}

void BreakableStructure::MakeSound(int priority) {
  // The comparison is strict, so a sound may still start when the count equals kMaxSounds.
  if (!SoundsManager::enabled() || soundCreated || SoundCount() > kMaxSounds || sounds.empty()) return;
  const platform::ClipRef& clip = CommonUtils::GetRandomItem(sounds);
  platform::SoundSource* source = SoundsManager::CreateSound(transform(), clip, false);
  if (!source) return;
  source->priority = priority;
  ++SoundCount();
  // Marks that this structure owes one decrement. Both ways of paying it back test and clear the
  // flag, so the shared counter drops once per sound.
  soundCountOwed_ = true;
  decrease_ = StartRoutine(DecreaseCountSounds(clip ? clip->Length() : 0.0f));
  // Set only after a source was created, so an attempt that failed earlier does not block a later
  // one.
  soundCreated = true;
}

platform::Routine BreakableStructure::DecreaseCountSounds(float delay) {
  co_await platform::Wait::Seconds(delay);
  if (soundCountOwed_) {
    soundCountOwed_ = false;
    --SoundCount();
  }
}

void BreakableStructure::MakeUpSoundCount() {
  if (!soundCountOwed_) return;
  soundCountOwed_ = false;
  --SoundCount();
  // The routine has nothing left to pay back once the count is returned here.
  StopRoutine(decrease_);
}

void BreakableStructure::OnDisable() {
  // Disabling the component alone leaves its routines running; switching the object off ends them.
  if (!object().activeInHierarchy()) MakeUpSoundCount();
}

void BreakableStructure::OnDestroy() { MakeUpSoundCount(); }

// ---- DestructabaleObstacle

void DestructabaleObstacle::OnBegin() {
  CollectPieces();
  // One tint is drawn for the whole obstacle, so its pieces match while neighbouring obstacles
  // differ slightly.
  platform::Color tint{platform::Random::Range(0.85f, 1.0f), platform::Random::Range(0.85f, 1.0f),
                       platform::Random::Range(0.85f, 1.0f), 1.0f};
  for (auto& body : bodyes)
    if (auto* sprite = body->Get<platform::SpriteRenderer>()) sprite->color = tint;
  // An obstacle placed with a rotation of its own keeps it; only an unrotated one gets a random
  // entry from Rotates.
  if (NearlyZeroAngle(transform().localRotation()) && !Rotates.empty())
    transform().SetLocalRotation(
        static_cast<float>(Rotates[platform::Random::Range(0, static_cast<int>(Rotates.size()))]));
}

void DestructabaleObstacle::OnTriggerEnter(platform::Collider& other) {
  const std::string& tag = other.object().tag;
  if (tag != tags::kCar && tag != tags::kBulletPlayer) return;
  // Several parts of the car enter in the same step; the obstacle breaks once.
  if (released_) return;
  released_ = true;
  platform::RigidBody* hitter = other.object().Get<platform::RigidBody>();
  // Every piece gets the same impulse, so lighter ones fly off faster. A hitter without a rigid
  // body still releases the pieces but does not push them.
  platform::Vec2 impulse = hitter ? hitter->velocity() * amountDestruct : platform::Vec2{};
  for (auto& ref : bodyes) {
    platform::RigidBody* piece = ref.get();
    if (!piece) continue;
    piece->SetSimulated(true);
    if (hitter) piece->ApplyImpulse(impulse);
    StartRoutine(DelaySwitchLayer(ref));
    // Values 0, 1 and 2 out of ten pass, so about 30% of the pieces shift in depth.
    if (platform::Random::RangeInclusive(0, 9) <= 2) {
      platform::Vec3 p = piece->transform().position();
      piece->transform().SetPosition(platform::Vec3{p.x, p.y, p.z - kDepthDrop});
    }
  }
  StartRoutine(CheckParts());
  MakeSound(kPriority);
  if (platform::Collider* area = TriggerArea(object())) area->SetEnabled(false);
}

platform::Routine DestructabaleObstacle::DelaySwitchLayer(platform::Ref<platform::RigidBody> rb) {
  co_await platform::Wait::Seconds(useDelay ? platform::Random::Range(1.5f, 3.5f) : 0.3f);
  // From here on the piece can draw blood from limbs, since StickPart::Bleed accepts this layer.
  // Taking the reference by value keeps it valid across the wait, and the test covers a piece
  // destroyed meanwhile.
  if (rb) rb->object().layer = layers::kLoosePieces;
}

// ---- Tower

void Tower::OnBegin() { CollectPieces(); }

void Tower::OnTriggerEnter(platform::Collider& other) {
  // Unlike the other obstacle, a tower ignores player bullets, and its pieces are released without
  // an impulse.
  if (other.object().tag != tags::kCar) return;
  released_ = true;
  for (auto& ref : bodyes)
    if (ref) ref->SetSimulated(true);
  StartRoutine(CheckParts());
  MakeSound(kPriority);
}

// ---- ObstaclePart

int ObstaclePart::GetCountContacts() {
  int sum = 0;
  for (auto& part : allObstacles)
    if (part) sum += part->countContact;
  return sum;
}

platform::Routine ObstaclePart::DelayEnableCollider() {
  co_await platform::Wait::Seconds(kColliderOffSeconds);
  if (collider) collider->SetEnabled(true);
}

void ObstaclePart::OnBegin() {
  collider = Get<platform::Collider>();
  body = Get<platform::RigidBody>();
}

void ObstaclePart::OnEnable() { allObstacles.emplace_back(this); }

void ObstaclePart::OnDisable() {
  countContact = 0;
  const ObstaclePart* self = this;
  // Destroyed parts are removed along with this one, which keeps the list that GetCountContacts
  // walks short.
  std::erase_if(allObstacles, [self](const platform::Ref<ObstaclePart>& p) { return !p || p.get() == self; });
}

void ObstaclePart::OnContactStay(const platform::Collision& collision) {
  countContact = collision.contactCount();
}

void ObstaclePart::OnContactEnd(const platform::Collision&) { countContact = 0; }

void ObstaclePart::OnContactBegin(const platform::Collision& collision) {
  // Every contact the piece began in the step is delivered after it, the later ones after the first
  // had already switched the collider off: the piece is thrown once.
  if (!collider || !collider->enabled()) return;
  if (GetCountContacts() < kContactBudget) return;
  collider->SetEnabled(false);
  // The piece stops counting at once, so others checked later in the step see a smaller total.
  countContact = 0;
  StartRoutine(DelayEnableCollider());
  if (body) {
    platform::Vec2 relative =
        collision.contacts.empty() ? collision.relativeVelocity : collision.contacts[0].relativeVelocity;
    // Scaling by mass makes the first term a fixed velocity change of (-3, 8), while the second
    // moves light pieces more. For mass 2 and relative (10, 0) the impulse is (-6, 16) + (3, 0) =
    // (-3, 16), a velocity change of (-1.5, 8).
    body->ApplyImpulse(platform::Vec2{-3, 8} * body->mass() + relative * 0.3f);
  }
}

}  // namespace game
