/*
 * Implements the object tree: transforms store local values and work out world values by walking
 * up the parents on each call, while objects own their children and components. A change of
 * activity reaches the scene's component index first and the runtime second, so callbacks find the
 * index up to date. Because the index searches by parent links and sibling indices, detaching
 * unindexes before it unlinks, and attaching links before it indexes.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cstdio>
#include <typeindex>
#include <unordered_map>

#include "platform/core/runtime.h"
#include "platform/core/scene.h"
#include "platform/core/types.h"

namespace platform {
namespace {
// A negative x or y scale, but not both, mirrors the plane, so a child's rotation turns the other
// way.
bool Mirrored(Vec3 s) { return s.x * s.y < 0; }
// A zero scale has no inverse; 0 replaces the infinity or NaN that dividing would give.
float SafeDiv(float a, float b) { return std::fabs(b) < 1e-12f ? 0.0f : a / b; }
}  // namespace

// ---- Transform ----

void Transform::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  ++version_;
}
float Transform::localRotation() const { return NormalizeAngle(localRotation_); }
void Transform::SetLocalRotation(float degrees) {
  localRotation_ = NormalizeAngle(degrees);
  ++version_;
}
void Transform::SetLocalScale(Vec3 s) {
  localScale_ = s;
  ++version_;
}

// Hashes the version and address of each transform up to the root. The setters raise the version
// and reparenting changes the addresses, so a different key shows that the chain changed. Equal
// keys are no strict proof, since hashes can collide.
std::uint64_t Transform::chainKey() const {
  std::uint64_t h = 1469598103934665603ull;
  for (const Transform* x = this; x; x = x->parent()) {
    h = (h ^ x->version_) * 1099511628211ull;
    h = (h ^ reinterpret_cast<std::uintptr_t>(x)) * 1099511628211ull;
  }
  return h;
}

Transform* Transform::parent() const { return owner_.parent_ ? &owner_.parent_->transform_ : nullptr; }

Vec3 Transform::position() const {
  const Transform* p = parent();
  if (!p) return localPosition_;
  Vec2 xy = p->TransformPoint(localPosition_.xy());
  // Depth only adds up; scale and rotation act on x and y. An unrotated parent at (10, 0, 5) with
  // scale 2 puts local (1, 0, 3) at (12, 0, 8).
  return {xy, p->position().z + localPosition_.z};
}

void Transform::SetPosition(Vec3 world) {
  const Transform* p = parent();
  if (!p) {
    SetLocalPosition(world);
    return;
  }
  SetLocalPosition({p->InverseTransformPoint(world.xy()), world.z - p->position().z});
}

float Transform::rotation() const {
  const Transform* p = parent();
  if (!p) return NormalizeAngle(localRotation_);
  // Under a parent at 30 with scale (-1, 1), a local 20 gives 30 - 20 = 10; SetRotation negates in
  // the same case to get 20 back.
  float local = Mirrored(p->lossyScale()) ? -localRotation_ : localRotation_;
  return NormalizeAngle(p->rotation() + local);
}

void Transform::SetRotation(float worldDegrees) {
  const Transform* p = parent();
  if (!p) {
    SetLocalRotation(worldDegrees);
    return;
  }
  float local = worldDegrees - p->rotation();
  SetLocalRotation(Mirrored(p->lossyScale()) ? -local : local);
}

Vec3 Transform::lossyScale() const {
  const Transform* p = parent();
  if (!p) return localScale_;
  Vec3 ps = p->lossyScale();
  // Multiplies axis by axis and ignores rotation, so the shear of a turned child under an uneven
  // scale is not represented.
  return {ps.x * localScale_.x, ps.y * localScale_.y, ps.z * localScale_.z};
}

Vec2 Transform::up() const { return Rotate({0, 1}, rotation()); }
Vec2 Transform::right() const { return Rotate({1, 0}, rotation()); }

Vec2 Transform::TransformPoint(Vec2 local) const {
  Vec3 s = lossyScale();
  return position().xy() + Rotate({local.x * s.x, local.y * s.y}, rotation());
}

Vec2 Transform::TransformDirection(Vec2 local) const { return Rotate(local, rotation()); }

// Undoes TransformPoint in reverse order: offset, rotation, then scale. An axis with zero scale
// comes back as 0.
Vec2 Transform::InverseTransformPoint(Vec2 world) const {
  Vec3 s = lossyScale();
  Vec2 d = Rotate(world - position().xy(), -rotation());
  return {SafeDiv(d.x, s.x), SafeDiv(d.y, s.y)};
}

std::size_t Transform::childCount() const { return owner_.children_.size(); }

Transform* Transform::Child(std::size_t i) const {
  return i < owner_.children_.size() ? &owner_.children_[i]->transform_ : nullptr;
}

Transform* Transform::Child(std::string_view name) const {
  for (auto& c : owner_.children_)
    if (c->name == name) return &c->transform_;
  return nullptr;
}

std::size_t Transform::SiblingIndex() const {
  const std::vector<std::unique_ptr<SceneObject>>* list = nullptr;
  if (owner_.parent_)
    list = &owner_.parent_->children_;
  else if (owner_.scene_)
    list = &owner_.scene_->roots_;
  if (!list) return 0;
  for (std::size_t i = 0; i < list->size(); ++i)
    if ((*list)[i].get() == &owner_) return i;
  return 0;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty() && at) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // Empty parts are skipped, so "a//b" equals "a/b" and an empty path yields this transform.
    // Each step takes the first child of that name and never backtracks to a later namesake.
    at = part.empty() ? at : at->Child(part);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(at);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  // Starts at this transform itself, so SetParent also refuses an object as its own parent.
  for (const Transform* t = this; t; t = t->parent())
    if (t == &ancestor) return true;
  return false;
}

void Transform::SetParent(Transform* newParent, bool keepWorld) {
  SceneObject& self = owner_;
  if (newParent == parent()) return;
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  // World placement and activity are read before detaching, because both depend on the old parent.
  Vec3 worldPos = position();
  float worldRot = rotation();
  Vec3 worldScale = lossyScale();
  bool wasActive = self.activeInHierarchy();

  std::unique_ptr<SceneObject> owned;
  if (self.parent_)
    owned = self.parent_->DetachChild(&self);
  else if (self.scene_)
    owned = self.scene_->DetachRoot(&self);
  if (!owned) return;  // a template root cannot be moved

  Scene* scene = self.scene_;
  if (newParent) {
    newParent->owner_.AddChild(std::move(owned));
  } else if (scene) {
    scene->AddRoot(std::move(owned));
  }
  if (keepWorld) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vec3 ps = newParent ? newParent->lossyScale() : Vec3{1, 1, 1};
    // Dividing by the new parent's scale keeps the world size: world 3 under a parent of 2 becomes
    // local 1.5.
    SetLocalScale({SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y), SafeDiv(worldScale.z, ps.z)});
  }
  // Comes after the placement is restored, so callbacks see the final position. A move between two
  // active parents runs no activation callbacks.
  bool nowActive = self.activeInHierarchy();
  if (Runtime* rt = Runtime::Current(); rt && wasActive != nowActive && self.scene_) {
    if (nowActive)
      rt->Activate(self);
    else
      rt->Deactivate(self);
  }
}

// ---- SceneObject ----

SceneObject::SceneObject(std::string n) : name(std::move(n)), transform_(*this) {}

SceneObject::~SceneObject() {
  MarkDestroyed();
  for (auto& c : components_) c->MarkDestroyed();
}

bool SceneObject::activeInHierarchy() const {
  // An object outside a scene, such as a template, is never active, whatever its own flag says.
  if (!scene_) return false;
  for (const SceneObject* o = this; o; o = o->parent_)
    if (!o->activeSelf_) return false;
  return true;
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  bool was = activeInHierarchy();
  if (was) scene_->index_.RemoveSubtree(*this);
  activeSelf_ = active;
  bool now = activeInHierarchy();
  if (now) scene_->index_.AddSubtree(*this);
  // Both are false when an ancestor is inactive or there is no scene: the flag is stored, but no
  // callbacks run until the object really becomes active.
  if (was == now) return;
  if (Runtime* rt = Runtime::Current()) {
    if (now)
      rt->Activate(*this);
    else
      rt->Deactivate(*this);
  }
}

namespace {
// One record per concrete class, created with its first component and kept for the whole run, so
// record_ pointers stay valid. kAllHooks means the caller does not know the hooks, and the
// registry is asked instead. For a class that already has a record, the argument is ignored.
detail::TypeRecord* RecordOf(const Component& c, unsigned hooksIfKnown) {
  static std::unordered_map<std::type_index, std::unique_ptr<detail::TypeRecord>> records;
  auto& slot = records[std::type_index(typeid(c))];
  if (!slot) {
    slot = std::make_unique<detail::TypeRecord>();
    if (hooksIfKnown != detail::kAllHooks)
      slot->hooks = hooksIfKnown;
    else if (const TypeInfo* t = TypeRegistry::Get().Find(typeid(c)))
      slot->hooks = t->hooks;
  }
  return slot.get();
}
}  // namespace

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component) {
  return AttachComponent(std::move(component), detail::kAllHooks);
}

Component* SceneObject::AttachComponent(std::unique_ptr<Component> component, unsigned hooksIfNew) {
  Component* raw = component.get();
  // Owner, record and list entry must be in place before indexing, which matches the component by
  // its record and ranks it by its position in the list.
  raw->object_ = this;
  raw->record_ = RecordOf(*raw, hooksIfNew);
  components_.push_back(std::move(component));
  if (activeInHierarchy()) {
    scene_->index_.AddComponent(*raw);
    if (Runtime* rt = Runtime::Current()) rt->ActivateComponent(*raw);
  }
  return raw;
}

SceneObject* SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
  SceneObject* raw = child.get();
  raw->parent_ = this;
  raw->siblingIndex_ = children_.size();
  children_.push_back(std::move(child));
  // The scene must be set before the activity test, which is false without one. Only the index is
  // updated here; running callbacks is left to the caller.
  raw->SetSceneRecursive(scene_);
  if (raw->activeInHierarchy()) scene_->index_.AddSubtree(*raw);
  return raw;
}

SceneObject* SceneObject::CreateChild(std::string childName) {
  return AddChild(std::make_unique<SceneObject>(std::move(childName)));
}

std::unique_ptr<SceneObject> SceneObject::DetachChild(SceneObject* child) {
  for (auto it = children_.begin(); it != children_.end(); ++it)
    if (it->get() == child) {
      if (child->activeInHierarchy()) scene_->index_.RemoveSubtree(*child);
      std::unique_ptr<SceneObject> owned = std::move(*it);
      const std::size_t at = static_cast<std::size_t>(children_.erase(it) - children_.begin());
      // Closes the gap in the numbering: after B leaves A, B, C, D, C becomes 1 and D becomes 2.
      for (std::size_t i = at; i < children_.size(); ++i) children_[i]->siblingIndex_ = i;
      owned->parent_ = nullptr;
      return owned;
    }
  return nullptr;
}

void SceneObject::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

std::string SceneObject::Path() const {
  std::string path = name;
  for (const SceneObject* p = parent_; p; p = p->parent_) path = p->name + "/" + path;
  return path;
}

std::string ToString(const Ref<SceneObject>& object) {
  if (!object) return "null";
  Vec3 p = object->transform().position();
  char buf[96];
  std::snprintf(buf, sizeof buf, " (%.2f, %.2f, %.2f)", p.x, p.y, p.z);
  return object->name + buf;
}

// ---- Component ----

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  // Without a runtime or an owner, only the flag changes. The index is left alone, because it
  // lists disabled components too.
  enabled_ = enabled;
  Runtime* rt = Runtime::Current();
  if (!rt || !object_) return;
  if (enabled)
    rt->EnableComponent(*this);
  else
    rt->DisableComponent(*this);
}

bool Component::isActiveAndEnabled() const { return enabled_ && object_ && object_->activeInHierarchy(); }

bool Component::destroyPending() const { return destroyPending_ || (object_ && object_->destroyPending()); }

const TypeInfo* Component::type() const { return TypeRegistry::Get().Find(typeid(*this)); }

std::string Component::Describe() const {
  // The type is null for an unregistered class, which then reads like "HUD/Pause (component)".
  const TypeInfo* t = type();
  return (object_ ? object_->Path() : std::string("?")) + " (" + (t ? t->name : std::string("component")) + ")";
}

}  // namespace platform
