#include "platform/core/scene.h"

namespace platform {

Scene::~Scene() = default;

SceneObject* Scene::AddRoot(std::unique_ptr<SceneObject> object) {
  SceneObject* raw = object.get();
  raw->parent_ = nullptr;
  roots_.push_back(std::move(object));
  raw->SetSceneRecursive(this);
  return raw;
}

std::unique_ptr<SceneObject> Scene::DetachRoot(SceneObject* object) {
  for (auto it = roots_.begin(); it != roots_.end(); ++it)
    if (it->get() == object) {
      std::unique_ptr<SceneObject> owned = std::move(*it);
      roots_.erase(it);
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
      if (Transform* t = r->transform().Find(path.substr(slash + 1))) return &t->object();
    }
  return nullptr;
}

}  // namespace platform
