#pragma once
// A scene: the root objects of one loaded level or screen.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/component_index.h"
#include "platform/core/object.h"

namespace platform {

class Scene {
 public:
  explicit Scene(std::string name = "", int buildIndex = -1)
      : name_(std::move(name)), buildIndex_(buildIndex), index_(*this) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  const std::string& name() const { return name_; }
  int buildIndex() const { return buildIndex_; }
  const std::vector<std::unique_ptr<SceneObject>>& roots() const { return roots_; }

  /// Puts a built object (and its subtree) into the scene at the top level. No callbacks run;
  /// the runtime activates what it adds (Runtime::Activate).
  SceneObject* AddRoot(std::unique_ptr<SceneObject> object);
  /// The object at a path of names from a root ("HUD/Pause"), active or not; nullptr if none.
  SceneObject* FindPath(std::string_view path) const;

  /// The components of active objects by type, in hierarchy order (see component_index.h).
  ComponentIndex& index() { return index_; }

  /// Visits every object depth first in hierarchy order; fn returns false to stop.
  template <class Fn>
  void Visit(bool includeInactive, Fn&& fn) const {
    for (std::size_t i = 0; i < roots_.size(); ++i) {
      SceneObject* r = roots_[i].get();
      if (!includeInactive && !r->activeSelf()) continue;
      if (!r->VisitTree(includeInactive, fn)) return;
    }
  }

 private:
  friend class SceneObject;
  friend class Transform;
  friend class Runtime;
  std::unique_ptr<SceneObject> DetachRoot(SceneObject* object);

  std::string name_;
  int buildIndex_ = -1;
  ComponentIndex index_;  // before roots_: it must outlive them (it is not told of their deletion)
  std::vector<std::unique_ptr<SceneObject>> roots_;
};

}  // namespace platform
