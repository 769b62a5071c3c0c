/*
 * Keeps, for each key that has been asked for, the matching components of the scene's active
 * objects as a flat list in hierarchy order. A key is a test on a component's class, and its
 * answer is cached in that class's TypeRecord. One scene walk fills a list on first request; after
 * that the add and remove calls patch it by binary search. The search compares parent links and
 * sibling indices, so these must be current whenever a list is patched.
 */
#include "platform/core/component_index.h"

#include <algorithm>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace platform {

namespace detail {
namespace {
// A function-local static exists by its first use, so keys can be registered while other globals
// are still being initialised.
std::vector<bool (*)(const Component&)>& Keys() {
  static std::vector<bool (*)(const Component&)> keys;
  return keys;
}
}  // namespace

int AddIndexKey(bool (*matches)(const Component&)) {
  Keys().push_back(matches);
  return static_cast<int>(Keys().size()) - 1;
}

// The sample answers for its whole class, so a key's test must depend on the class alone. Keys
// registered since the last call start at -1, not tested yet.
bool TypeRecord::Resolve(int key, const Component& sample) {
  const auto& keys = Keys();
  if (match.size() < keys.size()) match.resize(keys.size(), -1);
  const bool m = keys[static_cast<std::size_t>(key)](sample);
  match[static_cast<std::size_t>(key)] = m ? 1 : 0;
  return m;
}
}  // namespace detail

int ComponentIndex::HookKey(unsigned hookBit) {
  // Members of a hook key are the components whose class overrides that hook.
  static const int physics = detail::AddIndexKey(
      [](const Component& c) { return (c.record_->hooks & detail::kHookPhysicsStep) != 0; });
  static const int frame =
      detail::AddIndexKey([](const Component& c) { return (c.record_->hooks & detail::kHookFrame) != 0; });
  static const int late = detail::AddIndexKey(
      [](const Component& c) { return (c.record_->hooks & detail::kHookLateFrame) != 0; });
  switch (hookBit) {
    case detail::kHookPhysicsStep:
      return physics;
    case detail::kHookFrame:
      return frame;
    // A bit other than the physics or frame one also ends up here.
    default:
      return late;
  }
}

// Lifts the deeper object to the other's depth, then climbs both until they share a parent, where
// sibling indices decide. Roots share the null parent: child 5 of root 0 precedes child 0 of root
// 1.
bool ComponentIndex::ObjectBefore(const SceneObject* a, const SceneObject* b) {
  if (a == b) return false;
  int da = 0, db = 0;
  for (const SceneObject* p = a->parent_; p; p = p->parent_) ++da;
  for (const SceneObject* p = b->parent_; p; p = p->parent_) ++db;
  const SceneObject* x = a;
  const SceneObject* y = b;
  for (; da > db; --da) x = x->parent_;
  for (; db > da; --db) y = y->parent_;
  if (x == y) return x == a;  // one holds the other: the holder comes first
  while (x->parent_ != y->parent_) {
    x = x->parent_;
    y = y->parent_;
  }
  return x->siblingIndex_ < y->siblingIndex_;
}

bool ComponentIndex::ComponentBefore(const Component* a, const Component* b) {
  if (a->object_ != b->object_) return ObjectBefore(a->object_, b->object_);
  if (a == b) return false;
  for (const auto& c : a->object_->components_) {
    if (c.get() == a) return true;
    if (c.get() == b) return false;
  }
  return false;
}

ComponentIndex::List& ComponentIndex::Built(int key) {
  const auto k = static_cast<std::size_t>(key);
  if (lists_.size() <= k) {
    lists_.resize(k + 1);
    scratch_.resize(k + 1);
  }
  if (!lists_[k]) lists_[k] = std::make_unique<List>();
  List& list = *lists_[k];
  if (!list.built) {
    list.built = true;
    builtKeys_.push_back(key);
    scene_.Visit(false, [&](SceneObject& o) {
      for (const auto& c : o.components_)
        if (c->MatchesKey(key)) list.items.push_back(c.get());
      return true;
    });
  }
  return list;
}

const std::vector<Component*>& ComponentIndex::Members(int key) { return Built(key).items; }

// Cursors shift with the items they point at: inserting 2 items at 3 moves a cursor from 5 to 7. A
// cursor equal to the insertion point stays, and so points at the first new item.
void ComponentIndex::Insert(List& list, std::size_t at, Component* const* first, std::size_t count) {
  list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at), first, first + count);
  for (std::size_t* cursor : list.cursors)
    if (at < *cursor) *cursor += count;
}

void ComponentIndex::Erase(List& list, std::size_t at, std::size_t count) {
  auto begin = list.items.begin() + static_cast<std::ptrdiff_t>(at);
  list.items.erase(begin, begin + static_cast<std::ptrdiff_t>(count));
  // A cursor past the erased run moves back by its length, and one inside it drops to its start:
  // erasing 3 items at 2 turns 6 into 3 and 4 into 2.
  for (std::size_t* cursor : list.cursors) {
    if (*cursor >= at + count)
      *cursor -= count;
    else if (*cursor > at)
      *cursor = at;
  }
}

namespace {
// The active part of a subtree, depth first.
template <class Fn>
void VisitActive(const SceneObject& o, Fn& fn) {
  fn(o);
  for (const auto& c : o.children())
    if (c->activeSelf()) VisitActive(*c, fn);
}

bool Within(const SceneObject* o, const SceneObject* root) {
  for (; o; o = o->parent())
    if (o == root) return true;
  return false;
}
}  // namespace

// An object being deleted after it left the scene still names it: such a subtree is never indexed.
bool ComponentIndex::InScene(const SceneObject& o) const {
  // Testing the one slot named by the top object's sibling index avoids a search through all
  // roots.
  const SceneObject* top = &o;
  while (top->parent_) top = top->parent_;
  const auto& roots = scene_.roots();
  return top->siblingIndex_ < roots.size() && roots[top->siblingIndex_].get() == top;
}

void ComponentIndex::AddSubtree(const SceneObject& root) {
  if (builtKeys_.empty() || !InScene(root)) return;
  // A subtree is one run in hierarchy order: gather its members per key, then insert each run once.
  std::vector<int> touched;
  auto gather = [&](const SceneObject& o) {
    for (const auto& c : o.components_)
      for (int key : builtKeys_)
        if (c->MatchesKey(key)) {
          auto& s = scratch_[static_cast<std::size_t>(key)];
          // Scratch lists are empty between calls, so an empty one means the key is not in touched
          // yet; the clear below restores that.
          if (s.empty()) touched.push_back(key);
          s.push_back(c.get());
        }
  };
  VisitActive(root, gather);
  for (int key : touched) {
    List& list = *lists_[static_cast<std::size_t>(key)];
    auto& s = scratch_[static_cast<std::size_t>(key)];
    auto at = std::partition_point(list.items.begin(), list.items.end(),
                                   [&](const Component* e) { return ObjectBefore(e->object_, &root); });
    Insert(list, static_cast<std::size_t>(at - list.items.begin()), s.data(), s.size());
    s.clear();
  }
}

// Must run while the subtree is still linked, because two binary searches over the hierarchy order
// bound its run of entries. With entries on A, B, B/x and C, removing B gives first 1 and last 3,
// so 2 entries go.
void ComponentIndex::RemoveSubtree(const SceneObject& root) {
  if (builtKeys_.empty()) return;
  std::vector<int> touched;
  auto mark = [&](const SceneObject& o) {
    for (const auto& c : o.components_)
      for (int key : builtKeys_)
        if (c->MatchesKey(key) && std::find(touched.begin(), touched.end(), key) == touched.end())
          touched.push_back(key);
  };
  VisitActive(root, mark);
  for (int key : touched) {
    List& list = *lists_[static_cast<std::size_t>(key)];
    auto first = std::partition_point(list.items.begin(), list.items.end(),
                                      [&](const Component* e) { return ObjectBefore(e->object_, &root); });
    auto last = std::partition_point(first, list.items.end(),
                                     [&](const Component* e) { return Within(e->object_, &root); });
    Erase(list, static_cast<std::size_t>(first - list.items.begin()), static_cast<std::size_t>(last - first));
  }
}

void ComponentIndex::AddComponent(Component& c) {
  // The component must already be in its object's list, where ComponentBefore looks to rank it
  // among its neighbours.
  if (builtKeys_.empty() || !InScene(*c.object_)) return;
  for (int key : builtKeys_) {
    if (!c.MatchesKey(key)) continue;
    List& list = *lists_[static_cast<std::size_t>(key)];
    auto at = std::lower_bound(list.items.begin(), list.items.end(), &c, ComponentBefore);
    Component* one = &c;
    Insert(list, static_cast<std::size_t>(at - list.items.begin()), &one, 1);
  }
}

void ComponentIndex::RemoveComponent(Component& c) {
  for (int key : builtKeys_) {
    if (!c.MatchesKey(key)) continue;
    List& list = *lists_[static_cast<std::size_t>(key)];
    auto at = std::lower_bound(list.items.begin(), list.items.end(), &c, ComponentBefore);
    // If c has already left its object's list, the binary search lands past it, but the linear one
    // still finds it. A component that was never indexed changes nothing.
    if (at == list.items.end() || *at != &c) at = std::find(list.items.begin(), list.items.end(), &c);
    if (at != list.items.end()) Erase(list, static_cast<std::size_t>(at - list.items.begin()), 1);
  }
}

}  // namespace platform
