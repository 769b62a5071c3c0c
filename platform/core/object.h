#pragma once
// Scene objects, their transforms and their components.
//
// A SceneObject owns its components and its children. Objects live in a scene, or outside every
// scene as templates (which get no callbacks). Use Instantiate/Destroy (runtime.h) to make and end
// objects at run time: destruction is deferred to the end of the frame.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace platform {

class Component;
class SceneObject;
class Scene;
struct TypeInfo;
class Runtime;
class ComponentIndex;

namespace detail {
/// The per-frame hooks a component type overrides, as bits; dispatch skips the others.
enum HookBit : unsigned { kHookPhysicsStep = 1, kHookFrame = 2, kHookLateFrame = 4, kAllHooks = 7 };
/// The hooks T overrides, read from the class itself: `&T::OnFrame` names Component's member
/// exactly when no class between Component and T declares its own. A hook out of reach (private)
/// counts as overridden.
template <class T>
constexpr unsigned HookMaskOf();

/// What the runtime knows of one concrete component class: which index keys it matches (a key
/// per type that look-ups ask for) and which hooks it overrides. One per class, kept for good.
struct TypeRecord {
  std::vector<signed char> match;  // per key: 1 matches, 0 does not, -1 not asked yet
  unsigned hooks = kAllHooks;
  bool Matches(int key, const Component& sample) {
    if (static_cast<std::size_t>(key) < match.size() && match[key] >= 0) return match[key] != 0;
    return Resolve(key, sample);
  }
  bool Resolve(int key, const Component& sample);
};

/// A new index key whose members are the components `matches` accepts (called once per class).
int AddIndexKey(bool (*matches)(const Component&));
/// The index key of T: components of type T or a subclass.
template <class T>
int IndexKeyOf();
/// A component known to be a T, as a T.
template <class T>
T* CastKnown(Component* c);
}  // namespace detail

/// Placement of an object: local position (x, y and depth z), rotation about the depth axis in
/// degrees, local scale, and the parent/children hierarchy. World values compose through the parents.
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  SceneObject& object() const { return owner_; }

  // Local placement.
  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  /// Local rotation in degrees, read back in [0, 360).
  float localRotation() const;
  void SetLocalRotation(float degrees);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);

  // World placement.
  Vec3 position() const;
  void SetPosition(Vec3 world);
  void SetPosition(Vec2 world) { SetPosition(Vec3{world, position().z}); }
  /// World rotation in degrees, read back in [0, 360).
  float rotation() const;
  void SetRotation(float worldDegrees);
  /// World scale: the product of the local scales up the hierarchy.
  Vec3 lossyScale() const;
  /// The object's local +y and +x axes in world space (unit length).
  Vec2 up() const;
  Vec2 right() const;
  /// Maps a point from this object's local space to world space, and back.
  Vec2 TransformPoint(Vec2 local) const;
  Vec2 InverseTransformPoint(Vec2 world) const;
  Vec2 TransformDirection(Vec2 local) const;

  // Hierarchy.
  Transform* parent() const;
  std::size_t childCount() const;
  /// The i-th child, or nullptr when out of range.
  Transform* Child(std::size_t i) const;
  /// The first direct child with this name, or nullptr.
  Transform* Child(std::string_view name) const;
  /// Position among the parent's children (or among the scene's root objects).
  std::size_t SiblingIndex() const;
  /// Moves this object under `parent` (nullptr: the scene root). Keeps the world placement unless
  /// keepWorld is false, in which case the local placement is kept.
  void SetParent(Transform* parent, bool keepWorld = true);
  /// The object at a path of child names below this one ("Body/Wheel"), or nullptr.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;

  /// Bumped on every change of this transform's own local placement.
  unsigned version() const { return version_; }
  /// A hash of this transform's placement and every ancestor's: it changes whenever any of them
  /// changes or the chain of parents does (cheap: no world placement is computed).
  std::uint64_t chainKey() const;

 private:
  friend class SceneObject;
  SceneObject& owner_;
  Vec3 localPosition_{};
  float localRotation_ = 0;
  Vec3 localScale_{1, 1, 1};
  unsigned version_ = 0;
};

class SceneObject : public Trackable {
 public:
  explicit SceneObject(std::string name = "Object");
  ~SceneObject() override;

  std::string name;
  std::string tag = "Untagged";
  /// Physics and rendering layer, 0..31.
  int layer = 0;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  /// The object's own active flag.
  bool activeSelf() const { return activeSelf_; }
  /// Own flag and every ancestor's. Templates are never active in hierarchy.
  bool activeInHierarchy() const;
  /// Switches the own flag; entering or leaving the active hierarchy runs OnEnable/OnDisable
  /// (and OnCreate on first activation) over the subtree.
  void SetActive(bool active);

  /// The scene this object lives in, or nullptr for a template.
  Scene* scene() const { return scene_; }
  bool isTemplate() const { return scene_ == nullptr; }
  /// Destroy was called; the object goes at the end of the frame.
  bool destroyPending() const { return destroyPending_; }

  /// The object's own first component of type T (or a subclass), or nullptr.
  template <class T>
  T* Get() const;
  /// Every component of type T (or a subclass) on the object, in their order.
  template <class T>
  std::vector<T*> GetAll() const;
  /// The object and its active descendants, the object first, depth first: the first T found.
  /// With includeInactive, inactive descendants are searched too.
  template <class T>
  T* FindInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitTree(includeInactive, [&](const SceneObject& o) {
      found = o.Get<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> FindAllInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    VisitTree(includeInactive, [&](const SceneObject& o) {
      o.AppendAll<T>(out);
      return true;
    });
    return out;
  }
  /// Appends every component of type T on the object to `out`.
  template <class T>
  void AppendAll(std::vector<T*>& out) const;
  /// The nearest ancestor (this object first) carrying a T, or nullptr.
  template <class T>
  T* FindInParents() const {
    for (const SceneObject* o = this; o; o = o->parent_)
      if (auto* t = o->Get<T>()) return t;
    return nullptr;
  }

  /// Adds a component of type T. On an object active in hierarchy its OnCreate and OnEnable run
  /// before this returns; OnBegin runs before its first step or frame.
  template <class T>
  T* Add() {
    auto owned = std::make_unique<T>();
    T* raw = owned.get();
    AttachComponent(std::move(owned), detail::HookMaskOf<T>());
    return raw;
  }
  /// Adds a component made elsewhere (content loading, the type registry).
  Component* AttachComponent(std::unique_ptr<Component> component);

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
  SceneObject* parent() const { return parent_; }
  /// "Root/Child/Leaf": the names from the top of the hierarchy.
  std::string Path() const;

  /// Depth-first pre-order visit of this object and its descendants; fn returns false to stop.
  /// Inactive subtrees are skipped unless includeInactive.
  template <class Fn>
  bool VisitTree(bool includeInactive, Fn&& fn) const {
    if (!fn(const_cast<SceneObject&>(*this))) return false;
    for (std::size_t i = 0; i < children_.size(); ++i) {
      const SceneObject* c = children_[i].get();
      if (!includeInactive && !c->activeSelf_) continue;
      if (!c->VisitTree(includeInactive, fn)) return false;
    }
    return true;
  }

  /// Adds a child object (or, with nullptr parent semantics, used by scenes and templates).
  SceneObject* AddChild(std::unique_ptr<SceneObject> child);
  /// Creates an empty child with this name.
  SceneObject* CreateChild(std::string childName);

 private:
  friend class Transform;
  friend class Scene;
  friend class Runtime;
  friend class Lifecycle;
  friend class ComponentIndex;

  std::unique_ptr<SceneObject> DetachChild(SceneObject* child);
  void SetSceneRecursive(Scene* scene);
  Component* AttachComponent(std::unique_ptr<Component> component, unsigned hooksIfNew);

  Transform transform_;
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  Scene* scene_ = nullptr;
  SceneObject* parent_ = nullptr;
  std::size_t siblingIndex_ = 0;  // position among the parent's children or the scene's roots
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<SceneObject>> children_;
};

struct Collision;
class Collider;

/// Base of everything attached to a scene object. Engine components (bodies, renderers) and game
/// behaviours share the lifecycle below; the hooks are called by the runtime, never directly.
class Component : public Trackable {
 public:
  Component() = default;
  ~Component() override = default;

  SceneObject& object() const { return *object_; }
  Transform& transform() const { return object_->transform(); }
  template <class T>
  T* Get() const {
    return object_->Get<T>();
  }

  bool enabled() const { return enabled_; }
  /// Disabling runs OnDisable, enabling (on an active object) OnEnable.
  void SetEnabled(bool enabled);
  bool isActiveAndEnabled() const;
  /// Destroy was called on this component or its object.
  bool destroyPending() const;
  /// The component's registered type, or nullptr for an unregistered class.
  const TypeInfo* type() const;
  /// "Object/Path (Type)" for logs; safe on any live component.
  std::string Describe() const;

  // Lifecycle hooks, in the order the runtime calls them.
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnBegin() {}
  virtual void OnPhysicsStep() {}
  virtual void OnFrame() {}
  virtual void OnLateFrame() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  /// A renderer on this object went from visible to invisible.
  virtual void OnInvisible() {}
  // Contacts and triggers, dispatched after the physics step.
  virtual void OnContactBegin(const Collision&) {}
  virtual void OnContactStay(const Collision&) {}
  virtual void OnContactEnd(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnTriggerStay(Collider&) {}
  virtual void OnTriggerExit(Collider&) {}

 private:
  friend class SceneObject;
  friend class Runtime;
  friend class Lifecycle;
  friend class ComponentIndex;
  friend struct detail::TypeRecord;

  bool MatchesKey(int key) const { return record_->Matches(key, *this); }

  detail::TypeRecord* record_ = nullptr;  // set when attached
  SceneObject* object_ = nullptr;
  bool enabled_ = true;
  bool created_ = false;    // OnCreate ran
  bool enableOn_ = false;   // OnEnable ran and OnDisable has not
  bool begun_ = false;      // OnBegin ran
  bool destroyed_ = false;  // OnDestroy ran
  bool destroyPending_ = false;
};

/// Text form for the log: "Name (x, y, z)", or "null" for an empty or destroyed reference.
std::string ToString(const Ref<SceneObject>& object);

namespace detail {
template <class T>
constexpr unsigned HookMaskOf() {
  unsigned mask = 0;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::OnPhysicsStep), void (Component::*)()>; })
    mask |= kHookPhysicsStep;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::OnFrame), void (Component::*)()>; })
    mask |= kHookFrame;
  if constexpr (!requires { requires std::is_same_v<decltype(&T::OnLateFrame), void (Component::*)()>; })
    mask |= kHookLateFrame;
  return mask;
}

template <class T>
bool MatchesType(const Component& c) {
  if constexpr (std::is_base_of_v<T, Component>)
    return true;
  else
    return dynamic_cast<const T*>(&c) != nullptr;
}

template <class T>
int IndexKeyOf() {
  static const int key = AddIndexKey(&MatchesType<T>);
  return key;
}

template <class T>
T* CastKnown(Component* c) {
  if constexpr (std::is_base_of_v<Component, T>)
    return static_cast<T*>(c);
  else
    return dynamic_cast<T*>(c);  // an interface beside Component
}
}  // namespace detail

template <class T>
T* SceneObject::Get() const {
  const int key = detail::IndexKeyOf<T>();
  for (auto& c : components_)
    if (c->MatchesKey(key)) return detail::CastKnown<T>(c.get());
  return nullptr;
}

template <class T>
void SceneObject::AppendAll(std::vector<T*>& out) const {
  const int key = detail::IndexKeyOf<T>();
  for (auto& c : components_)
    if (c->MatchesKey(key)) out.push_back(detail::CastKnown<T>(c.get()));
}

template <class T>
std::vector<T*> SceneObject::GetAll() const {
  std::vector<T*> out;
  AppendAll<T>(out);
  return out;
}

}  // namespace platform
