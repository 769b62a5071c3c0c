#pragma once
// The runtime: owns the active scene and runs frames in a fixed order.
//
// Every frame: (0) subsystems' frame start (host messages), (1) as many fixed steps as game time has
// accrued (OnPhysicsStep, the subsystems' step, routines waiting for the step), (2) input,
// (3) OnFrame, (4) routines waiting for the next frame, seconds or a condition, (5) OnLateFrame,
// (6) camera, (7) render, (8) deferred destruction and scene load.
//
// One runtime exists at a time; the free functions below act on it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace platform {

/// An engine service plugged into the frame (physics, input, camera, rendering, audio, host).
/// Hooks run in the order subsystems were added.
class Subsystem {
 public:
  virtual ~Subsystem() = default;
  virtual void OnFrameStart() {}
  /// One physics step of Time::fixedStep, after every OnPhysicsStep of the step.
  virtual void OnFixedStep() {}
  virtual void OnInput() {}
  virtual void OnCamera() {}
  virtual void OnRender() {}
  /// After deferred destruction, before a pending scene load.
  virtual void OnFrameEnd() {}
  /// A scene load has torn the old scene down (every object destroyed, with its callbacks) and is
  /// about to build `name`.
  virtual void OnSceneBuilding(const std::string& /*name*/) {}
  /// A new scene's objects are built and activated.
  virtual void OnSceneLoaded(Scene&) {}
};

/// Builds scenes by name for the runtime (the content loader implements it).
class SceneSource {
 public:
  virtual ~SceneSource() = default;
  /// Scene names in build order; index 0 is the start-up scene.
  virtual const std::vector<std::string>& buildList() const = 0;
  /// Builds the named scene's objects into `scene` (no callbacks). Throws ContentError.
  virtual void Build(const std::string& name, Scene& scene) = 0;
};

struct RuntimeSettings {
  /// Fixed step at start, in game time.
  float fixedStep = 0.02f;
  /// The most fixed steps one frame may run; game time beyond it is dropped (with a warning).
  int maxStepsPerFrame = 4000;
};

class Runtime {
 public:
  explicit Runtime(RuntimeSettings settings = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The one live runtime; nullptr when none exists.
  static Runtime* Current();

  void AddSubsystem(Subsystem* subsystem);
  void RemoveSubsystem(Subsystem* subsystem);
  void SetSceneSource(SceneSource* source) { source_ = source; }
  SceneSource* sceneSource() const { return source_; }

  Scene& scene() { return *scene_; }

  /// Loads a scene now (outside a frame): destroys the old scene's objects, builds and activates the
  /// new one. Throws ContentError for bad content, std::invalid_argument for an unknown scene.
  void LoadSceneNow(const std::string& name);
  /// Requests a load at the end of the current frame (game code's way).
  void RequestLoad(const std::string& name);
  void RequestLoad(int buildIndex);
  /// Whether a load was requested and waits for the end of the frame.
  bool loadPending() const;

  /// Runs one frame of `realDelta` seconds of real time.
  void Frame(float realDelta);
  /// Game time accrued towards the next physics step (less than one fixed step). A recording that
  /// starts mid-run keeps it, so that its replay steps the physics on the same frames.
  double fixedStepCarry() const;
  void SetFixedStepCarry(double seconds);

  /// Adds a built object tree to the scene at the top level and activates it (OnCreate/OnEnable).
  SceneObject* AddToScene(std::unique_ptr<SceneObject> object);

  // Used by the engine's own objects; game code uses the free functions below.
  void ScheduleDestroy(SceneObject& object);
  void ScheduleDestroy(Component& component);
  RoutineHandle AdoptRoutine(Behaviour& owner, Routine routine);
  void StopRoutine(RoutineHandle handle);
  void StopRoutinesOf(const Behaviour& owner);
  void StopRoutinesOfObject(const SceneObject& object);
  bool IsRunning(RoutineHandle handle) const;
  std::size_t routineCount() const;
  /// OnCreate/OnEnable over a subtree that became active in hierarchy.
  void Activate(SceneObject& root);
  /// OnCreate/OnEnable of one component added to an active object.
  void ActivateComponent(Component& c);
  /// OnDisable over a subtree that left the active hierarchy.
  void Deactivate(SceneObject& root);
  void EnableComponent(Component& c);
  void DisableComponent(Component& c);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Scene> scene_;
  SceneSource* source_ = nullptr;
  friend struct RuntimeAccess;
};

// ---- What game code calls (on the current runtime). ----

/// Copies a template (or any object) to the top level of the scene at a world position and
/// rotation; the copy is named "<name>(Clone)". Its OnCreate and OnEnable run before this returns.
SceneObject* Instantiate(const SceneObject& original, Vec3 position, float rotation);
SceneObject* Instantiate(const SceneObject& original, Vec2 position, float rotation);
/// Copies under a parent, keeping the original's local placement.
SceneObject* Instantiate(const SceneObject& original, Transform& parent);
/// At the original's own placement, top level.
SceneObject* Instantiate(const SceneObject& original);
/// Destroys an object (and its subtree) or a component at the end of the frame.
void Destroy(SceneObject* object);
void Destroy(Component* component);
/// Loads a scene at the end of the frame, by name (must be in the build list) or build index.
void LoadScene(const std::string& name);
void LoadScene(int buildIndex);
const std::string& ActiveSceneName();
int ActiveSceneIndex();

/// The first active object, in hierarchy order, carrying a component of type T (subclasses count):
/// that object's first T. Disabled components count. Reads the scene's index, never walks it.
template <class T>
T* FindFirst() {
  Runtime* rt = Runtime::Current();
  if (!rt) return nullptr;
  const auto& members = rt->scene().index().Members(detail::IndexKeyOf<T>());
  return members.empty() ? nullptr : detail::CastKnown<T>(members.front());
}
/// Every component of type T on active objects, hierarchy order (disabled ones included).
template <class T>
std::vector<T*> FindAll() {
  std::vector<T*> out;
  if (Runtime* rt = Runtime::Current()) {
    const auto& members = rt->scene().index().Members(detail::IndexKeyOf<T>());
    out.reserve(members.size());
    for (Component* c : members) out.push_back(detail::CastKnown<T>(c));
  }
  return out;
}
/// A named message to a named object (the host activity's way in): invokes the operation on every
/// component of the first active object of that name that has it, with the text as its argument.
/// Returns how many components took it; an unknown object or operation, or an argument that does not
/// parse, is logged as a warning and changes nothing.
int Deliver(std::string_view objectName, std::string_view operation, std::string_view argument);
/// The first active object with this name, or nullptr.
SceneObject* FindByName(std::string_view name);
/// An object named by its name, its path from the scene root ("HUD/Pause") or "@Type" (the first
/// active object carrying a component of that registered type). nullptr if none.
SceneObject* FindByReference(std::string_view reference);

}  // namespace platform
