/*
 * Owns a scene's root objects and keeps their sibling positions and the component index in step as
 * roots come and go.
 */
#include "platform/core/scene.h"

namespace platform {

Scene::~Scene() = default;

SceneObject* Scene::AddRoot(std::unique_ptr<SceneObject> object) {
  SceneObject* raw = object.get();
  raw->parent_ = nullptr;
  raw->siblingIndex_ = roots_.size();
  roots_.push_back(std::move(object));
  raw->SetSceneRecursive(this);
  if (raw->activeSelf_) index_.AddSubtree(*raw);
  return raw;
}

std::unique_ptr<SceneObject> Scene::DetachRoot(SceneObject* object) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it)
    if (it->get() == object) {
      // Done while the subtree is still attached; inactive roots were never indexed by AddRoot.
      if (object->activeSelf_) index_.RemoveSubtree(*object);
      std::unique_ptr<SceneObject> owned = std::move(*it);
      const std::size_t at = static_cast<std::size_t>(roots_.erase(it) - roots_.begin());
      for (std::size_t i = at; i < roots_.size(); ++i) roots_[i]->siblingIndex_ = i;
      return owned;
    }
  return nullptr;
}

SceneObject* Scene::FindPath(std::string_view path) const {
  std::size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (auto& r : roots_)
    if (r->name == first) {
      if (slash == std::string_view::npos) return r.get();
      // A matching root that lacks the rest of the path does not end the search: for "A/B", a
      // second root named "A" is tried too.
      if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->object();
    }
  return nullptr;
}

}  // namespace platform
