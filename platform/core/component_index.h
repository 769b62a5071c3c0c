#pragma once
// The scene's index of components by type, so look-ups never walk the scene.
//
// For every key (a type that FindFirst/FindAll ask for, or a per-frame hook) the index holds the
// components of objects that are active in hierarchy, in hierarchy order (objects depth first, a
// object's components in their order), disabled components included: exactly what a walk over the
// active objects would find. A key's list is built by one walk when it is first asked for and kept
// from then on by the scene's own structural changes (components added and removed, objects
// activated, deactivated, re-parented, added and destroyed), never by components' hooks.

#include <cstddef>
#include <memory>
#include <vector>

namespace platform {

class Component;
class SceneObject;
class Scene;

class ComponentIndex {
 public:
  explicit ComponentIndex(const Scene& scene) : scene_(scene) {}
  ComponentIndex(const ComponentIndex&) = delete;
  ComponentIndex& operator=(const ComponentIndex&) = delete;

  /// The members of `key`, in hierarchy order.
  const std::vector<Component*>& Members(int key);

  /// Visits the members of `key` in hierarchy order while the scene changes under the visit: a
  /// member added ahead of the one being visited is visited in this pass, one added behind it is
  /// not, a member removed is not visited.
  template <class Fn>
  void ForEachLive(int key, Fn&& fn) {
    List& list = Built(key);
    std::size_t cursor = 0;
    list.cursors.push_back(&cursor);
    struct Pop {
      List& l;
      ~Pop() { l.cursors.pop_back(); }
    } pop{list};
    while (cursor < list.items.size()) fn(*list.items[cursor++]);
  }

  // Structural changes, called by the scene objects and the runtime.
  /// `root` has just become active in hierarchy (its subtree is in place).
  void AddSubtree(const SceneObject& root);
  /// `root` is about to leave the active hierarchy (still in place).
  void RemoveSubtree(const SceneObject& root);
  /// `c` has just been appended to an object active in hierarchy.
  void AddComponent(Component& c);
  /// `c`, on an object active in hierarchy, is about to be removed from it.
  void RemoveComponent(Component& c);

  /// Strictly before in hierarchy order (depth first, parents before children). Both in one scene.
  static bool ObjectBefore(const SceneObject* a, const SceneObject* b);
  static bool ComponentBefore(const Component* a, const Component* b);

  /// The key whose members are the components whose class overrides a per-frame hook
  /// (detail::kHookPhysicsStep, kHookFrame or kHookLateFrame).
  static int HookKey(unsigned hookBit);

 private:
  struct List {
    bool built = false;
    std::vector<Component*> items;
    std::vector<std::size_t*> cursors;  // live visits over this list
  };
  List& Built(int key);
  bool InScene(const SceneObject& o) const;
  void Insert(List& list, std::size_t at, Component* const* first, std::size_t count);
  void Erase(List& list, std::size_t at, std::size_t count);

  const Scene& scene_;
  std::vector<std::unique_ptr<List>> lists_;  // by key; stable while lists are added
  std::vector<int> builtKeys_;
  std::vector<std::vector<Component*>> scratch_;  // per key, while a subtree is added
};

}  // namespace platform
