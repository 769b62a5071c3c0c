#include "game/enemies/bullet.h"

#include <algorithm>
#include <cmath>

#include "game/audio/sounds_manager.h"
#include "game/common/types.h"
#include "game/enemies/player.h"
#include "game/pool/pool_objects.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/sprite_renderer.h"

namespace game {

namespace {

[[maybe_unused]] const bool kRegistered =
    platform::ClassState::Register("game::Bullet", [] { Bullet::sounds.clear(); });

/// The object the bullet touched: the other collider's own object (a limb, a car part), or the object
/// of its body when the collider is already gone.
platform::SceneObject* HitObject(const platform::Collision& collision) {
  if (collision.otherCollider) return &collision.otherCollider->object();
  return collision.otherObject;
}

}  // namespace

void Bullet::OnBegin() { StartRoutine(Arm()); }

platform::Routine Bullet::Arm() {
  co_await platform::Wait::NextFrame();
  if (auto* collider = Get<platform::Collider>()) collider->SetEnabled(true);
  StartRoutine(DelayDestr(kLifetime));
}

void Bullet::OnContactBegin(const platform::Collision& collision) {
  // Several contacts can begin in one step; the first counted one stops the bullet.
  if (stopped_) return;
  if (gun) {
    platform::Vec3 a = transform().position(), b = gun->transform().position();
    if (std::hypot(a.x - b.x, a.y - b.y) <= kSafeDistance) return;
  }
  platform::SceneObject* hit = HitObject(collision);
  if (!hit) return;
  Stop();
  if (hit->tag == tags::kDriver)
    if (Player* driver = Player::inst.get()) ++driver->bulletHits;
  platform::Vec3 at = transform().position();
  if (!collision.contacts.empty()) at = platform::Vec3{collision.contacts[0].point, 0};
  at.z = 0;

  if (hit->layer == layers::kCarBody || hit->layer == layers::kCarWheels) {
    if (sparkMetall) {
      if (platform::SceneObject* spark = platform::Instantiate(*sparkMetall, hit->transform()))
        spark->transform().SetPosition(at);
    }
    if (static_cast<int>(sounds.size()) >= kMaxSounds) return;
    platform::SoundSource* source =
        metalKicks.empty()
            ? nullptr
            : SoundsManager::CreateSound3D(transform(), CommonUtils::GetRandomItem(metalKicks), false);
    sound = platform::Ref<platform::SoundSource>(source);
    sounds.push_back(sound);
    holdsEntry_ = true;
  } else if (hit->tag == tags::kMeat) {
    if (sparkStickman) {
      if (platform::SceneObject* spark = platform::Instantiate(*sparkStickman, hit->transform()))
        spark->transform().SetPosition(at);
    }
  } else if (hit->tag == tags::kGround) {
    if (sparkGround) platform::Instantiate(*sparkGround, at, 0.0f);
  }
}

void Bullet::Stop() {
  stopped_ = true;
  StartRoutine(DelayDestr(kAfterHit));
  if (auto* body = Get<platform::RigidBody>()) body->SetSimulated(false);
  if (auto* sprite = Get<platform::SpriteRenderer>()) sprite->SetEnabled(false);
  if (auto* collider = Get<platform::Collider>()) collider->SetEnabled(false);
}

platform::Routine Bullet::DelayDestr(float delay) {
  co_await platform::Wait::Seconds(delay);
  ReleaseSoundEntry();
  platform::Destroy(&object());
}

void Bullet::ReleaseSoundEntry() {
  if (!holdsEntry_) return;
  holdsEntry_ = false;
  // Our own entry while the sound lives; once the sound manager has ended it, any empty entry (they
  // all stand for sounds that are over, so which one goes does not matter).
  auto own = std::find(sounds.begin(), sounds.end(), sound);
  if (own == sounds.end()) own = std::find_if(sounds.begin(), sounds.end(), [](const auto& s) { return !s; });
  if (own != sounds.end()) sounds.erase(own);
}

void Bullet::OnDestroy() { ReleaseSoundEntry(); }

}  // namespace game
