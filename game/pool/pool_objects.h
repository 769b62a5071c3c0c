#pragma once
// The object pool: short-lived scene objects (blood effects, trooper bullets) are copied once when a
// level starts and handed out again and again instead of being made and destroyed for every use.
//
// One PoolObjects per scene that needs it. Every operation is class-wide and acts on the pool published
// in `instance` (set on its first activation). A free copy is inactive and hangs under the pool; a copy in
// use is active. Each Spawn schedules the copy's return after a lifetime in game time; the return
// deactivates the copy whatever it is doing by then, even if it was handed out again meanwhile.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/random.h"

namespace game {

/// The pooled kinds: a kind names the template whose object name equals the kind's name exactly.
enum class Poolable : std::int32_t {
  SplashHit_1 = 0,
  SplashHit_2 = 1,
  SplashHit_3 = 2,
  SplashHit_4 = 3,
  SplashHit_5 = 4,
  SplashHitWave = 5,
};

/// "SplashHit_1" ... "SplashHitWave".
std::string_view PoolableName(Poolable kind);

/// One template's copies, in order of creation; never holds a destroyed copy.
using PoolList = std::vector<platform::Ref<platform::SceneObject>>;

class PoolObjects : public platform::Behaviour {
 public:
  /// A copy that follows a moving object until its tracked return.
  struct TrackingToParent {
    TrackingToParent(platform::Ref<platform::SceneObject> parent,
                     platform::Ref<platform::SceneObject> poolable)
        : parent(std::move(parent)), poolable(std::move(poolable)) {}
    platform::Ref<platform::SceneObject> parent;
    platform::Ref<platform::SceneObject> poolable;
  };

  /// The templates served; copies of prefabs[i] live in poolInstances[i]. Grows when a template that is
  /// not listed is asked for.
  std::vector<platform::Ref<platform::SceneObject>> prefabs;
  /// Copies made of each template at start-up.
  int initCount = 8;

  /// The live pool, published on its first activation.
  static inline platform::Ref<PoolObjects> instance;
  /// Parallel to `prefabs`; replaced by new lists on each pool's start-up.
  static inline std::vector<std::shared_ptr<PoolList>> poolInstances;
  /// Copies that follow an object; emptied whenever a pool is disabled.
  static inline std::vector<std::shared_ptr<TrackingToParent>> updateData;

  /// Takes a copy of `prefab` under the pool, places it at `position` and returns it `lifetime` seconds
  /// of game time later. Returns the copy (nullptr without a live pool).
  static platform::SceneObject* Spawn(const platform::SceneObject& prefab, platform::Vec3 position,
                                      float lifetime);
  /// Takes a copy for `parent` (the pool when null): a free copy is attached to it, a new one is only
  /// placed at it. Sets the world rotation to angleZ degrees, then the world position.
  static void Spawn(const platform::SceneObject& prefab, platform::Transform* parent, platform::Vec3 position,
                    float angleZ, float lifetime);
  /// By kind: a copy of the template named after it, under the pool, active, at `position`.
  static void Spawn(Poolable kind, platform::Vec3 position, float lifetime);
  /// By kind, following `follow` (position only) until its tracked return.
  static void Spawn(Poolable kind, platform::Transform& follow, platform::Vec3 position, float lifetime);
  /// Takes `copy` back 0.01 s of game time from now; nothing without a live pool.
  static void BackToPool(platform::SceneObject& copy);

  void OnBegin() override;
  void OnFrame() override;
  void OnDisable() override;

  /// How long BackToPool waits.
  static constexpr float kBackDelay = 0.01f;

 private:
  static platform::SceneObject* GetObject(const platform::SceneObject& prefab, platform::Transform* parent);
  static platform::SceneObject* GetObject(Poolable kind, platform::Transform* parent);
  static PoolObjects* Live();
  platform::Routine ReturnToPool(platform::Ref<platform::SceneObject> copy, float lifetime);
  platform::Routine ReturnToPool(platform::Ref<platform::SceneObject> copy,
                                 std::shared_ptr<TrackingToParent> record, float lifetime);
  void Return(platform::SceneObject& copy);
};

/// Added by the pool to every copy it makes: takes the copy out of its list when it is destroyed, so
/// the lists never hold destroyed objects.
class PoolableHelper : public platform::Behaviour {
 public:
  std::shared_ptr<PoolList> poolWithThisObject;
  void OnDestroy() override;
};

struct CommonUtils {
  /// One element of a non-empty sequence, each with equal chance (the engine's random source).
  template <class Seq>
  static const auto& GetRandomItem(const Seq& items) {
    std::vector<const std::decay_t<decltype(*std::begin(items))>*> list;
    for (const auto& item : items) list.push_back(&item);
    return *list[static_cast<std::size_t>(platform::Random::Range(0, static_cast<int>(list.size())))];
  }
};

/// Registers PoolObjects and PoolableHelper. Safe to call more than once.
void RegisterPoolTypes();

}  // namespace game
