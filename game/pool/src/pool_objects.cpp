/*
 * Hands out reusable copies of template objects and takes them back after a set time. OnBegin
 * fills one list per template; each Spawn gets a copy from GetObject, which reuses an inactive one
 * or makes another, and starts a ReturnToPool routine on the pool. The lists are static but belong
 * to the pool in instance: prefabs[i] and poolInstances[i] describe the same template, so the two
 * must grow together. A copy that follows an object also has a record in updateData, which OnFrame
 * reads and the timed return removes.
 */
#include "game/pool/pool_objects.h"

#include <algorithm>
#include <string>

#include "game/world/blood.h"
#include "platform/core/class_state.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"

namespace game {

namespace {

[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::PoolObjects", [] {
  PoolObjects::instance.reset();
  PoolObjects::poolInstances.clear();
  PoolObjects::updateData.clear();
});

// The order must match the Poolable values, because PoolableName uses the value as the index.
constexpr std::string_view kPoolableNames[] = {"SplashHit_1", "SplashHit_2", "SplashHit_3",
                                               "SplashHit_4", "SplashHit_5", "SplashHitWave"};

// The helper shares ownership of the list. Copies from an earlier pool can therefore still remove
// themselves from their old list after poolInstances has been cleared.
void AddHelper(platform::SceneObject& copy, const std::shared_ptr<PoolList>& list) {
  copy.Add<PoolableHelper>()->poolWithThisObject = list;
}

/// The first copy of `list` that is not in use, switched on and moved under `parent` (keeping its world
/// placement); null when every copy is in use.
platform::SceneObject* TakeFreeCopy(PoolList& list, platform::Transform& parent) {
  // Scans in creation order, so the oldest free copy is reused first.
  for (auto& ref : list) {
    platform::SceneObject* copy = ref.get();
    // The copy's own switch is tested, not its state in the hierarchy, so a copy in use under an
    // inactive parent still counts as taken.
    if (!copy || copy->activeSelf()) continue;
    // The active flag is the only record of use; setting it is what reserves the copy.
    copy->SetActive(true);
    copy->transform().SetParent(&parent, true);
    return copy;
  }
  return nullptr;
}

/// A new copy for a template whose free copies are all in use: at the parent's world placement, at the
/// top level of the scene.
platform::SceneObject* MakeLooseCopy(const platform::SceneObject& prefab, platform::Transform& parent) {
  platform::SceneObject* copy = platform::Instantiate(prefab, parent.position(), parent.rotation());
  if (copy) copy->transform().SetLocalScale({1, 1, 1});
  return copy;
}

}  // namespace

std::string_view PoolableName(Poolable kind) {
  auto i = static_cast<std::size_t>(kind);
  // The cast turns a negative value into a huge one, so a single comparison rejects values on both
  // sides of the range; those give an empty name.
  return i < std::size(kPoolableNames) ? kPoolableNames[i] : std::string_view();
}

// ---- start-up and the frame

void PoolObjects::OnBegin() {
  instance = this;
  // Lists left by a previous pool are dropped, so the new indices start level with this pool's
  // prefabs.
  poolInstances.clear();
  poolInstances.reserve(prefabs.size());
  for (auto& prefab : prefabs) {
    auto list = std::make_shared<PoolList>();
    // An empty slot still gets an empty list. With prefabs A, empty, B, the copies of B stay at
    // index 2 in both vectors.
    if (prefab) {
      for (int n = 0; n < initCount; ++n) {
        platform::SceneObject* copy = platform::Instantiate(*prefab, transform());
        if (!copy) continue;
        // New copies must be switched off, or TakeFreeCopy would take them for copies in use.
        copy->SetActive(false);
        list->push_back(platform::Ref<platform::SceneObject>(copy));
        AddHelper(*copy, list);
      }
    }
    poolInstances.push_back(std::move(list));
  }
  // The copies were enabled and disabled once each; none of them is a live effect.
  Blood::countParticleSys = 0;
}

void PoolObjects::OnFrame() {
  for (auto& record : updateData) {
    // A record with a lost end is logged and kept. Its own return routine erases it, and erasing
    // here would invalidate the loop.
    if (!record->parent || !record->poolable) {
      platform::Log::Info(platform::ToString(record->poolable));
      platform::Log::Info(platform::ToString(record->parent));
      continue;
    }
    // Only the position is copied. The copy is never made a child of the followed object, so it
    // does not turn with it and is not destroyed along with it.
    record->poolable->transform().SetPosition(record->parent->transform().position());
  }
}

// A return that runs afterwards simply finds no matching record to erase.
void PoolObjects::OnDisable() { updateData.clear(); }

// ---- taking copies

PoolObjects* PoolObjects::Live() {
  PoolObjects* pool = instance.get();
  // A pool whose object is inactive in the hierarchy counts as absent, so requests and BackToPool
  // do nothing while it is switched off.
  return pool && pool->object().activeInHierarchy() ? pool : nullptr;
}

platform::SceneObject* PoolObjects::GetObject(const platform::SceneObject& prefab,
                                              platform::Transform* parent) {
  PoolObjects* pool = Live();
  if (!pool) return nullptr;
  if (!parent) parent = &pool->transform();
  // Checking both sizes keeps the index valid even if prefabs was changed after start-up.
  for (std::size_t i = 0; i < pool->prefabs.size() && i < poolInstances.size(); ++i) {
    // The template is matched by address, so two templates with the same name keep separate copies
    // here.
    if (pool->prefabs[i].get() != &prefab) continue;
    const std::shared_ptr<PoolList>& list = poolInstances[i];
    if (platform::SceneObject* copy = TakeFreeCopy(*list, *parent)) {
      // Reparenting with the world placement kept can alter the local scale, so it is reset after
      // the move.
      copy->transform().SetLocalScale({1, 1, 1});
      return copy;
    }
    // The new copy stays at the top level of the scene; its first return moves it under the pool.
    platform::SceneObject* copy = MakeLooseCopy(prefab, *parent);
    if (!copy) return nullptr;
    AddHelper(*copy, list);
    list->push_back(platform::Ref<platform::SceneObject>(copy));
    return copy;
  }
  // The template is not listed yet. Appending once to each vector gives it the same index in both,
  // provided they were equally long before; the next request then finds it in the loop above.
  platform::SceneObject* copy = MakeLooseCopy(prefab, *parent);
  if (!copy) return nullptr;
  auto list = std::make_shared<PoolList>();
  list->push_back(platform::Ref<platform::SceneObject>(copy));
  poolInstances.push_back(list);
  AddHelper(*copy, list);
  // The handle type needs a non-const object, but the pool only reads the template and copies it.
  pool->prefabs.push_back(platform::Ref<platform::SceneObject>(const_cast<platform::SceneObject*>(&prefab)));
  return copy;
}

platform::SceneObject* PoolObjects::GetObject(Poolable kind, platform::Transform* parent) {
  PoolObjects* pool = Live();
  if (!pool) return nullptr;
  if (!parent) parent = &pool->transform();
  std::string_view name = PoolableName(kind);
  for (std::size_t i = 0; i < pool->prefabs.size() && i < poolInstances.size(); ++i) {
    const platform::SceneObject* prefab = pool->prefabs[i].get();
    // The first template with exactly this name wins; empty slots are passed over.
    if (!prefab || prefab->name != name) continue;
    const std::shared_ptr<PoolList>& list = poolInstances[i];
    // Unlike the lookup by template, this path leaves the scale alone and creates a new copy
    // directly under the parent.
    if (platform::SceneObject* copy = TakeFreeCopy(*list, *parent)) return copy;
    platform::SceneObject* copy = platform::Instantiate(*prefab, *parent);
    if (!copy) return nullptr;
    AddHelper(*copy, list);
    list->push_back(platform::Ref<platform::SceneObject>(copy));
    return copy;
  }
  // Reached only when no listed template has the name. No new entry is added, and the calling
  // Spawn does nothing.
  platform::Log::Error("Префаб [" + std::string(name) + "] не найден !");
  return nullptr;
}

// ---- the class-wide operations

platform::SceneObject* PoolObjects::Spawn(const platform::SceneObject& prefab, platform::Vec3 position,
                                          float lifetime) {
  platform::SceneObject* copy = GetObject(prefab, nullptr);
  if (!copy) return nullptr;
  copy->transform().SetPosition(position);
  // A non-null copy is returned only with a live pool, so instance is not tested again here.
  PoolObjects* pool = instance.get();
  pool->StartRoutine(pool->ReturnToPool(platform::Ref<platform::SceneObject>(copy), lifetime));
  return copy;
}

void PoolObjects::Spawn(const platform::SceneObject& prefab, platform::Transform* parent,
                        platform::Vec3 position, float angleZ, float lifetime) {
  platform::SceneObject* copy = GetObject(prefab, parent);
  if (!copy) return;
  copy->transform().SetRotation(angleZ);
  copy->transform().SetPosition(position);
  PoolObjects* pool = instance.get();
  pool->StartRoutine(pool->ReturnToPool(platform::Ref<platform::SceneObject>(copy), lifetime));
}

void PoolObjects::Spawn(Poolable kind, platform::Vec3 position, float lifetime) {
  platform::SceneObject* copy = GetObject(kind, nullptr);
  if (!copy) return;
  copy->transform().SetPosition(position);
  // A reused copy is already on, but one freshly made from an inactive template may not be.
  if (!copy->activeSelf()) copy->SetActive(true);
  PoolObjects* pool = instance.get();
  pool->StartRoutine(pool->ReturnToPool(platform::Ref<platform::SceneObject>(copy), lifetime));
}

void PoolObjects::Spawn(Poolable kind, platform::Transform& follow, platform::Vec3 position, float lifetime) {
  platform::SceneObject* copy = GetObject(kind, nullptr);
  if (!copy) return;
  // The record is shared between updateData and the return routine, which uses the same pointer to
  // erase exactly this entry.
  auto record = std::make_shared<TrackingToParent>(platform::Ref<platform::SceneObject>(&follow.object()),
                                                   platform::Ref<platform::SceneObject>(copy));
  updateData.push_back(record);
  copy->transform().SetPosition(position);
  if (!copy->activeSelf()) copy->SetActive(true);
  PoolObjects* pool = instance.get();
  pool->StartRoutine(pool->ReturnToPool(platform::Ref<platform::SceneObject>(copy), record, lifetime));
}

// The return scheduled by Spawn is not cancelled. A copy spawned at 0 s for 5 s and sent back at 1
// s is free at about 1.01 s; if it is handed out again at 3 s, the first routine still takes it
// back at 5 s.
void PoolObjects::BackToPool(platform::SceneObject& copy) {
  PoolObjects* pool = Live();
  if (!pool) return;
  pool->StartRoutine(pool->ReturnToPool(platform::Ref<platform::SceneObject>(&copy), kBackDelay));
}

// ---- returns

void PoolObjects::Return(platform::SceneObject& copy) {
  // Attached first, so that the zero local position means the pool's own origin.
  copy.transform().SetParent(&transform(), true);
  copy.transform().SetLocalPosition({0, 0, 0});
  // Switching off makes the copy available to TakeFreeCopy again.
  copy.SetActive(false);
}

platform::Routine PoolObjects::ReturnToPool(platform::Ref<platform::SceneObject> copy, float lifetime) {
  co_await platform::Wait::Seconds(lifetime);
  // The handle is tested after the wait because the copy may have been destroyed in the meantime.
  if (copy) Return(*copy);
}

platform::Routine PoolObjects::ReturnToPool(platform::Ref<platform::SceneObject> copy,
                                            std::shared_ptr<TrackingToParent> record, float lifetime) {
  co_await platform::Wait::Seconds(lifetime);
  // A copy destroyed during the wait (its scene unloaded) is left alone; its record goes all the same.
  if (copy) Return(*copy);
  // Shared pointers compare by address, so other records for the same copy stay.
  std::erase(updateData, record);
}

// ---- PoolableHelper

void PoolableHelper::OnDestroy() {
  if (!poolWithThisObject) return;
  const platform::SceneObject* self = &object();
  // Empty handles are removed in the same pass as this object's own entry.
  std::erase_if(*poolWithThisObject, [self](const platform::Ref<platform::SceneObject>& ref) {
    return !ref || ref.get() == self;
  });
}

// ---- registration

void RegisterPoolTypes() {
  auto& reg = platform::TypeRegistry::Get();
  reg.Register<PoolObjects, platform::Behaviour>("PoolObjects", [](platform::TypeBuilder<PoolObjects>& t) {
    t.Field("prefabs", &PoolObjects::prefabs);
    t.Field("initCount", &PoolObjects::initCount);
  });
  // The list pointer is not bound by name; AddHelper sets it on each copy at run time.
  reg.Register<PoolableHelper, platform::Behaviour>("PoolableHelper");
}

}  // namespace game
