/*
 * Runs the game loop for the one live Runtime: component lifecycles, coroutines, scene changes and
 * deferred destruction. Frame advances the clocks, then goes through fixed steps, input, frame
 * hooks, routines, late hooks, camera and render, and last carries out the destruction and scene
 * load requested meanwhile. Callbacks may add, disable or destroy things midway, so the code sets
 * state flags before calling out, walks growing lists by index and queues removals. Routine slots
 * share one vector, while the wait that decides when a routine resumes sits in its promise. The
 * free functions near the end reach all this through Runtime::Current.
 */
#include "platform/core/runtime.h"

#include <algorithm>
#include <stdexcept>

#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/types.h"

namespace platform {
namespace {
Runtime* g_current = nullptr;
}

// Bookkeeping for one adopted coroutine, whose frame the slot owns through a raw handle. Nothing
// frees the frame automatically: Kill or the Runtime destructor has to destroy it.
struct RoutineSlot {
  std::uint64_t id = 0;
  Routine::Handle handle;
  Ref<Behaviour> owner;
  SceneObject* ownerObject = nullptr;  // identity only, compared, never dereferenced
  bool running = false;
  // Set when a stop arrives while the routine is executing; Resume acts on it once control
  // returns.
  bool stopRequested = false;
  // A dead slot stays in the vector until RunRoutines compacts it, so index loops further up the
  // call stack keep their positions.
  bool dead = false;
};

struct Runtime::Impl {
  RuntimeSettings settings;
  std::vector<Subsystem*> subsystems;
  std::vector<Ref<Component>> pendingBegin;
  std::vector<Ref<SceneObject>> destroyObjects;
  std::vector<Ref<Component>> destroyComponents;
  std::vector<RoutineSlot> routines;
  std::uint64_t nextRoutineId = 1;
  long long steps = 0;
  double accumulator = 0;
  bool hasPendingLoad = false;
  std::string pendingLoad;
  bool inFrame = false;
  Runtime* self = nullptr;

  // ---- lifecycle ----
  void Begin(Component& c) {
    // begun_ is set before the callback, so an OnBegin that leads back here cannot run twice.
    if (c.begun_ || !c.enableOn_) return;
    c.begun_ = true;
    c.OnBegin();
  }

  void FlushBegins() {
    // OnBegin may enable more components; loop until none is left.
    while (!pendingBegin.empty()) {
      std::vector<Ref<Component>> batch;
      // Working on a swapped-out batch lets OnBegin append to pendingBegin without disturbing this
      // loop.
      batch.swap(pendingBegin);
      for (auto& r : batch)
        if (Component* c = r.get()) {
          if (c->enableOn_)
            Begin(*c);
          else if (!c->begun_)
            pendingBegin.push_back(r);  // waits for its enable
        }
      // Stops once a round makes no headway. A batch of 3 with 2 disabled leaves 2 and goes round
      // again; that batch of 2 leaves 2 and ends the loop, which would otherwise spin forever.
      if (pendingBegin.size() >= batch.size()) break;  // only disabled ones left
    }
  }

  // Brings a component up as far as its state allows: OnCreate once in its life, OnEnable on each
  // switch to enabled, and OnBegin only queued for the next flush or dispatch. Calling it again on
  // a component that is already enabled does nothing.
  void CreateAndEnable(Component& c) {
    if (c.destroyed_ || c.destroyPending_) return;
    if (!c.created_) {
      c.created_ = true;
      c.OnCreate();
    }
    // OnCreate may have disabled the component or deactivated its object, so the conditions are
    // read after it returns.
    if (c.enabled_ && !c.enableOn_ && c.object_->activeInHierarchy()) {
      c.enableOn_ = true;
      c.OnEnable();
      if (!c.begun_) pendingBegin.emplace_back(&c);
    }
  }

  void ActivateTree(SceneObject& o) {
    // Objects in hierarchy order, parents first; callbacks may add components and children (indices
    // stay valid) or deactivate objects (checked as we go).
    if (!o.activeInHierarchy()) return;
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      CreateAndEnable(*o.components_[i]);
      if (!o.activeInHierarchy()) return;
    }
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
      SceneObject* c = o.children_[i].get();
      if (c->activeSelf_) ActivateTree(*c);
    }
  }

  // Disables a subtree, parents first. Children that are inactive by themselves are skipped,
  // because they were not active in the hierarchy to begin with.
  void DeactivateTree(SceneObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
      Component& c = *o.components_[i];
      if (c.enableOn_) {
        c.enableOn_ = false;
        c.OnDisable();
      }
    }
    // Deactivation ends the object's routines for good; a later ActivateTree does not restart
    // them.
    self->StopRoutinesOfObject(o);
    for (std::size_t i = 0; i < o.children_.size(); ++i) {
      SceneObject* c = o.children_[i].get();
      if (c->activeSelf_) DeactivateTree(*c);
    }
  }

  // Runs the closing callbacks in a fixed order: OnDisable if enabled, then the component's
  // routines are stopped, then OnDestroy. Each flag changes before its callback, so re-entry
  // cannot repeat one.
  void DestroyComponentCallbacks(Component& c) {
    if (c.enableOn_) {
      c.enableOn_ = false;
      c.OnDisable();
    }
    if (auto* b = dynamic_cast<Behaviour*>(&c)) self->StopRoutinesOf(*b);
    if (!c.destroyed_) {
      c.destroyed_ = true;
      c.OnDestroy();
    }
  }

  void DestroyTreeCallbacks(SceneObject& o) {
    for (std::size_t i = 0; i < o.components_.size(); ++i) DestroyComponentCallbacks(*o.components_[i]);
    self->StopRoutinesOfObject(o);
    for (std::size_t i = 0; i < o.children_.size(); ++i) DestroyTreeCallbacks(*o.children_[i]);
  }

  static void MarkTreeDead(SceneObject& o) {
    o.MarkDestroyed();
    for (auto& c : o.components_) c->MarkDestroyed();
    for (auto& c : o.children_) MarkTreeDead(*c);
  }

  // Destroys a subtree in three stages: callbacks for all of it, then the dead marks, then
  // detaching and deletion. OnDestroy can therefore still reach other objects of the same subtree,
  // since none has been deleted yet. With neither parent nor scene, nothing is detached and the
  // object's memory is left to its holder.
  void DestroyNow(SceneObject& o) {
    DestroyTreeCallbacks(o);
    MarkTreeDead(o);
    std::unique_ptr<SceneObject> owned;
    if (o.parent_)
      owned = o.parent_->DetachChild(&o);
    else if (o.scene_)
      owned = o.scene_->DetachRoot(&o);
    // `owned` deletes the subtree here.
  }

  void DestroyNow(Component& c) {
    DestroyComponentCallbacks(c);
    c.MarkDestroyed();
    // The component has to leave the index before the erase below frees it, or the index would
    // keep a dangling pointer.
    if (c.object_->activeInHierarchy()) c.object_->scene_->index_.RemoveComponent(c);
    auto& list = c.object_->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
      if (it->get() == &c) {
        list.erase(it);
        break;
      }
  }

  void RunDeferredDestruction() {
    // OnDestroy may destroy more; run until nothing is pending.
    for (int round = 0; round < 64 && (!destroyObjects.empty() || !destroyComponents.empty()); ++round) {
      std::vector<Ref<Component>> comps;
      comps.swap(destroyComponents);
      // The reference is checked again because an earlier destruction in the same batch may
      // already have taken this component with it.
      for (auto& r : comps)
        if (Component* c = r.get()) DestroyNow(*c);
      std::vector<Ref<SceneObject>> objs;
      objs.swap(destroyObjects);
      for (auto& r : objs)
        if (SceneObject* o = r.get()) DestroyNow(*o);
    }
  }

  // ---- dispatch ----
  // Only components whose class overrides the hook, in hierarchy order, through the scene's index;
  // what callbacks add ahead of the visit is visited in the same pass, as a walk would.
  template <class Fn>
  void Dispatch(Scene& scene, unsigned hookBit, Fn fn) {
    scene.index_.ForEachLive(ComponentIndex::HookKey(hookBit), [&](Component& c) {
      if (!c.enableOn_) return;
      // Covers a component enabled after the last flush, so its OnBegin still comes before its
      // first hook. OnBegin may disable it, hence the second enableOn_ check.
      if (!c.begun_) Begin(c);
      if (c.enableOn_) fn(c);
    });
  }

  // ---- routines ----
  // Slots stay sorted by id: ids only grow, new slots go at the end, erasing keeps the order.
  RoutineSlot* FindSlot(std::uint64_t id) {
    auto it = std::lower_bound(routines.begin(), routines.end(), id,
                               [](const RoutineSlot& s, std::uint64_t v) { return s.id < v; });
    return it != routines.end() && it->id == id && !it->dead ? &*it : nullptr;
  }

  std::uint64_t Adopt(Routine::Handle h, Behaviour& owner) {
    RoutineSlot slot;
    const std::uint64_t id = nextRoutineId++;
    slot.id = id;
    slot.handle = h;
    slot.owner = Ref<Behaviour>(&owner);
    slot.ownerObject = &owner.object();
    h.promise().id = slot.id;
    routines.push_back(std::move(slot));
    // The routine may already be waiting on a child by the time it is adopted, so that child is
    // taken in at once. The local id is used because slot has been moved from.
    AfterSuspend(id);
    return id;
  }

  // A routine that awaits a routine function: adopt the child under the same owner.
  void AfterSuspend(std::uint64_t id) {
    RoutineSlot* s = FindSlot(id);
    if (!s) return;
    // The wait lives in the coroutine frame, not in the slot, so this reference survives the
    // vector growing below.
    auto& wait = s->handle.promise().wait;
    if (wait.kind == detail::WaitKind::Routine && wait.child) {
      auto child = Routine::Handle::from_address(wait.child.address());
      // Cleared so that the child is adopted, or destroyed, just once.
      wait.child = {};
      Behaviour* owner = s->owner.get();
      if (!owner) {
        child.destroy();
        return;
      }
      std::uint64_t childId = nextRoutineId++;
      wait.routine = childId;
      RoutineSlot c;
      c.id = childId;
      c.handle = child;
      c.owner = s->owner;
      c.ownerObject = s->ownerObject;
      child.promise().id = childId;
      routines.push_back(std::move(c));
      // The child may itself be suspended on another routine; the recursion adopts the whole
      // chain, each link with its own id.
      AfterSuspend(childId);
    }
  }

  // Ends a routine and wakes those waiting for it; a stopped routine counts as finished to its
  // waiters. A coroutine must not be destroyed while it is executing, so a running one is only
  // flagged.
  void Kill(RoutineSlot& s) {
    if (s.dead) return;
    if (s.running) {
      s.stopRequested = true;
      return;
    }
    // Marked dead before the frame goes, so destructors of the routine's locals that look up this
    // id find nothing.
    s.dead = true;
    std::uint64_t id = s.id;
    if (s.handle) s.handle.destroy();
    s.handle = {};
    WakeWaitersOf(id);
  }

  // Resumes waiters immediately, within the same call, instead of leaving them for the next pass.
  // A resumed waiter may finish and wake its own waiters in turn, and may append slots, so w is
  // fetched anew on each turn.
  void WakeWaitersOf(std::uint64_t id) {
    for (std::size_t i = 0; i < routines.size(); ++i) {
      RoutineSlot& w = routines[i];
      if (w.dead || w.running || !w.handle) continue;
      auto& wait = w.handle.promise().wait;
      if (wait.kind == detail::WaitKind::Routine && wait.routine == id) Resume(w.id);
    }
  }

  void Resume(std::uint64_t id) {
    RoutineSlot* s = FindSlot(id);
    if (!s || s->running) return;
    // The old wait must go before resuming, because the routine writes its next one while
    // suspending. If it records none, the kind stays None and the routine is due at the next
    // non-fixed pass.
    s->handle.promise().wait = {};
    s->running = true;
    // The handle is copied because the slot may move while the routine runs. It stays valid, since
    // Kill never destroys a running routine's frame.
    Routine::Handle h = s->handle;
    h.resume();
    s = FindSlot(id);  // the vector may have grown
    if (!s) return;
    s->running = false;
    if (h.done() || s->stopRequested) {
      s->stopRequested = false;
      Kill(*s);
      return;
    }
    AfterSuspend(id);
  }

  // Tells whether a wait is over. Fixed-step waits are met only in the fixed phase, the others
  // only in the frame phase. A wait recorded in frame 10 is due in frame 11 at the earliest, so
  // even Seconds(0) skips a frame.
  bool Due(const detail::WaitState& w, bool fixedPhase) {
    using K = detail::WaitKind;
    if (fixedPhase) return w.kind == K::FixedStep && steps > w.step;
    switch (w.kind) {
      case K::NextFrame:
        return Time::frameCount > w.frame;
      case K::Seconds:
        // The small tolerance absorbs rounding in the summed clock: a deadline of 0.3 is met when
        // now has reached 0.2999999999.
        return Time::frameCount > w.frame && Time::now + 1e-9 >= w.until;
      case K::Until:
        return Time::frameCount > w.frame && (!w.predicate || w.predicate());
      case K::Routine:
        // An id without a live slot counts as finished, so waiting for a routine that ended
        // earlier does not block.
        return FindSlot(w.routine) == nullptr;
      case K::None:
        return true;
      case K::FixedStep:
        return false;
    }
    return false;
  }

  void RunRoutines(bool fixedPhase) {
    std::size_t count = routines.size();  // routines started during this pass wait for the next one
    for (std::size_t i = 0; i < count && i < routines.size(); ++i) {
      RoutineSlot& s = routines[i];
      if (s.dead || s.running || !s.handle) continue;
      // The owner is gone, so the routine is stopped before it can touch it.
      if (!s.owner) {
        Kill(s);
        continue;
      }
      if (Due(s.handle.promise().wait, fixedPhase)) Resume(s.id);
    }
    // Slots are removed only after the walk, as erasing earlier would shift those still to be
    // visited.
    routines.erase(
        std::remove_if(routines.begin(), routines.end(), [](const RoutineSlot& s) { return s.dead; }),
        routines.end());
  }
};

Runtime::Runtime(RuntimeSettings settings)
    : impl_(std::make_unique<Impl>()), scene_(std::make_unique<Scene>()) {
  // Checked before any global state is reset, so a failed second construction leaves the existing
  // runtime's clock and keyboard alone.
  if (g_current) throw std::logic_error("only one Runtime may exist at a time");
  g_current = this;
  Time::Reset();
  Keyboard::Reset();
  impl_->self = this;
  impl_->settings = settings;
  Time::fixedStep = settings.fixedStep;
}

// The callbacks run while g_current and the scene are still in place, because OnDestroy code may
// use both. Remaining coroutine frames go next, then the scene itself.
Runtime::~Runtime() {
  // Tear the scene down with its callbacks, as a scene change would.
  for (auto& r : scene_->roots_) impl_->DestroyTreeCallbacks(*r);
  for (auto& s : impl_->routines)
    if (s.handle && !s.running) s.handle.destroy();
  impl_->routines.clear();
  scene_.reset();
  g_current = nullptr;
}

Runtime* Runtime::Current() { return g_current; }

// Gives FixedStepCount a way to the step counter inside Impl.
struct RuntimeAccess {
  static long long Steps(Runtime& rt) { return rt.impl_->steps; }
};

void Runtime::AddSubsystem(Subsystem* s) { impl_->subsystems.push_back(s); }
void Runtime::RemoveSubsystem(Subsystem* s) {
  auto& v = impl_->subsystems;
  v.erase(std::remove(v.begin(), v.end(), s), v.end());
}

// Replaces the scene at once. The name is checked before anything is torn down, so an unknown
// scene throws with the current one intact. Subsystems hear of the change twice: before the new
// Scene object exists, and after its objects have been activated.
void Runtime::LoadSceneNow(const std::string& name) {
  if (!source_) throw std::invalid_argument("no content to load scene \"" + name + "\" from");
  const auto& list = source_->buildList();
  auto it = std::find(list.begin(), list.end(), name);
  if (it == list.end()) throw std::invalid_argument("unknown scene \"" + name + "\"");
  // Old scene first: every object destroyed with its callbacks.
  while (!scene_->roots_.empty()) impl_->DestroyNow(*scene_->roots_.back());
  impl_->RunDeferredDestruction();
  // What is still queued belongs to the old scene and must not carry over into the new one.
  impl_->pendingBegin.clear();
  for (Subsystem* s : impl_->subsystems) s->OnSceneBuilding(name);
  scene_ = std::make_unique<Scene>(name, static_cast<int>(it - list.begin()));
  source_->Build(name, *scene_);
  for (std::size_t i = 0; i < scene_->roots_.size(); ++i) impl_->ActivateTree(*scene_->roots_[i]);
  for (Subsystem* s : impl_->subsystems) s->OnSceneLoaded(*scene_);
}

double Runtime::fixedStepCarry() const { return impl_->accumulator; }
void Runtime::SetFixedStepCarry(double seconds) { impl_->accumulator = seconds; }

// Only records the name; Frame loads it at its end. A second request in the same frame replaces
// the first.
void Runtime::RequestLoad(const std::string& name) {
  impl_->hasPendingLoad = true;
  impl_->pendingLoad = name;
}

bool Runtime::loadPending() const { return impl_->hasPendingLoad; }

void Runtime::RequestLoad(int buildIndex) {
  if (!source_ || buildIndex < 0 || buildIndex >= static_cast<int>(source_->buildList().size())) {
    Log::Error("scene index " + std::to_string(buildIndex) + " is not in the build list");
    return;
  }
  RequestLoad(source_->buildList()[buildIndex]);
}

void Runtime::Frame(float realDelta) {
  Impl& m = *impl_;
  m.inFrame = true;
  ++Time::frameCount;  // waits recorded during this frame compare against it
  Time::unscaledDelta = realDelta;
  Time::realNow += realDelta;
  // The cap bounds game time only: with a cap of 0.1 and a scale of 1, a stall of 0.5 s moves now
  // by 0.1 but realNow by 0.5.
  float gameDelta = std::min(realDelta * Time::scale, Time::maxFrameDelta);
  if (!(gameDelta >= 0)) gameDelta = 0;  // NaN or negative scale
  Time::now += gameDelta;

  for (Subsystem* s : m.subsystems) s->OnFrameStart();

  // (1) fixed steps
  m.accumulator += gameDelta;
  int stepsThisFrame = 0;
  // The remainder carries over: with a step of 0.02 and 0.05 accumulated, two steps run and about
  // 0.01 is left for the next frame. A fixedStep of zero or less turns stepping off instead of
  // looping forever.
  while (Time::fixedStep > 0 && m.accumulator >= Time::fixedStep) {
    // With a limit of 5, the sixth turn drops the backlog, so a slow machine does not fall further
    // behind with each frame.
    if (stepsThisFrame++ >= m.settings.maxStepsPerFrame) {
      Log::Warning("too many physics steps in one frame; dropping " + std::to_string(m.accumulator) +
                   " s of game time");
      m.accumulator = 0;
      break;
    }
    float step = Time::fixedStep;
    m.accumulator -= step;
    Time::fixedNow += step;
    Time::delta = step;
    Time::inFixedStep = true;
    m.FlushBegins();
    m.Dispatch(*scene_, detail::kHookPhysicsStep, [](Component& c) { c.OnPhysicsStep(); });
    for (Subsystem* s : m.subsystems) s->OnFixedStep();
    Time::inFixedStep = false;
    // Counted before the routines run, so a FixedStep wait recorded in this step's OnPhysicsStep
    // is met right away, while one recorded during the routine pass waits for the next step.
    ++m.steps;
    m.RunRoutines(true);
  }
  // The steps left their own length in Time::delta; the hooks from here on need the frame's.
  Time::delta = gameDelta;

  // (2) input
  Keyboard::ApplyQueued();
  for (Subsystem* s : m.subsystems) s->OnInput();
  // (3) frame
  m.FlushBegins();
  m.Dispatch(*scene_, detail::kHookFrame, [](Component& c) { c.OnFrame(); });
  // (4) routines
  m.RunRoutines(false);
  // (5) late frame
  m.Dispatch(*scene_, detail::kHookLateFrame, [](Component& c) { c.OnLateFrame(); });
  // (6) camera, (7) render
  for (Subsystem* s : m.subsystems) s->OnCamera();
  for (Subsystem* s : m.subsystems) s->OnRender();
  // (8) end of frame
  m.RunDeferredDestruction();
  for (Subsystem* s : m.subsystems) s->OnFrameEnd();
  m.inFrame = false;
  if (m.hasPendingLoad) {
    // Cleared first, so a load that throws is not tried again on the next frame.
    m.hasPendingLoad = false;
    LoadSceneNow(m.pendingLoad);
  }
}

// The object joins the scene before its callbacks run. The returned pointer is still good if a
// callback schedules the object for destruction, since that is deferred.
SceneObject* Runtime::AddToScene(std::unique_ptr<SceneObject> object) {
  SceneObject* raw = scene_->AddRoot(std::move(object));
  impl_->ActivateTree(*raw);
  return raw;
}

void Runtime::ScheduleDestroy(SceneObject& object) {
  // The pending flag makes a repeated Destroy harmless and keeps CreateAndEnable from starting a
  // doomed component.
  if (object.destroyPending_ || object.isTemplate()) return;
  object.destroyPending_ = true;
  impl_->destroyObjects.emplace_back(&object);
}

void Runtime::ScheduleDestroy(Component& component) {
  if (component.destroyPending_ || !component.object_ || component.object_->isTemplate()) return;
  component.destroyPending_ = true;
  impl_->destroyComponents.emplace_back(&component);
}

// Takes over the coroutine frame, so each early return has to destroy it. A routine that has
// already finished yields an empty handle, which IsRunning reports as not running.
RoutineHandle Runtime::AdoptRoutine(Behaviour& owner, Routine routine) {
  Routine::Handle h = routine.Release();
  if (!h) return {};
  if (h.done()) {
    h.destroy();
    return {};
  }
  if (!owner.object().activeInHierarchy()) {
    Log::Warning("routine not started: " + owner.Describe() + " is inactive");
    h.destroy();
    return {};
  }
  return RoutineHandle{impl_->Adopt(h, owner)};
}

// Ids are not reused, so a stale handle finds no slot and cannot stop a newer routine.
void Runtime::StopRoutine(RoutineHandle handle) {
  if (RoutineSlot* s = impl_->FindSlot(handle.id)) impl_->Kill(*s);
}

void Runtime::StopRoutinesOf(const Behaviour& owner) {
  for (std::size_t i = 0; i < impl_->routines.size(); ++i) {
    RoutineSlot& s = impl_->routines[i];
    if (!s.dead && s.owner.get() == &owner) impl_->Kill(s);
  }
}

// Compares the stored address, which covers the routines of every behaviour on the object. Kill
// may wake waiters that start more routines, so the size is read on each turn.
void Runtime::StopRoutinesOfObject(const SceneObject& object) {
  for (std::size_t i = 0; i < impl_->routines.size(); ++i) {
    RoutineSlot& s = impl_->routines[i];
    if (!s.dead && s.ownerObject == &object) impl_->Kill(s);
  }
}

bool Runtime::IsRunning(RoutineHandle handle) const {
  return handle.id != 0 && impl_->FindSlot(handle.id) != nullptr;
}

std::size_t Runtime::routineCount() const {
  std::size_t n = 0;
  for (auto& s : impl_->routines) n += s.dead ? 0 : 1;
  return n;
}

void Runtime::Activate(SceneObject& root) { impl_->ActivateTree(root); }
void Runtime::ActivateComponent(Component& c) { impl_->CreateAndEnable(c); }
void Runtime::Deactivate(SceneObject& root) { impl_->DeactivateTree(root); }

// On an inactive object nothing runs yet; ActivateTree picks the component up later.
// ActivateComponent differs in that it runs OnCreate even then.
void Runtime::EnableComponent(Component& c) {
  if (c.object_->activeInHierarchy()) impl_->CreateAndEnable(c);
}

// Does not stop the component's routines itself, unlike DeactivateTree.
void Runtime::DisableComponent(Component& c) {
  if (c.enableOn_) {
    c.enableOn_ = false;
    c.OnDisable();
  }
}

// ---- Behaviour ----

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  Runtime* rt = Runtime::Current();
  // The routine was passed by value, so without a runtime its frame is destroyed on return.
  if (!rt) return {};
  return rt->AdoptRoutine(*this, std::move(routine));
}
void Behaviour::StopRoutine(RoutineHandle handle) {
  if (Runtime* rt = Runtime::Current()) rt->StopRoutine(handle);
}
void Behaviour::StopAllRoutines() {
  if (Runtime* rt = Runtime::Current()) rt->StopRoutinesOf(*this);
}
bool Behaviour::IsRunning(RoutineHandle handle) const {
  Runtime* rt = Runtime::Current();
  return rt && rt->IsRunning(handle);
}

// ---- free functions ----

namespace {
Runtime& Rt() {
  Runtime* rt = Runtime::Current();
  if (!rt) throw std::logic_error("no runtime");
  return *rt;
}

SceneObject* PlaceCopy(const SceneObject& original, Vec3 position, float rotation, bool setPose) {
  auto copy = CloneTree(original);
  copy->name = original.name + "(Clone)";
  // The pose is set before the copy enters the scene, so OnCreate and OnEnable already see the
  // final position.
  if (setPose) {
    copy->transform().SetLocalPosition(position);
    copy->transform().SetLocalRotation(rotation);
  }
  return Rt().AddToScene(std::move(copy));
}
}  // namespace

SceneObject* Instantiate(const SceneObject& original, Vec3 position, float rotation) {
  return PlaceCopy(original, position, rotation, true);
}
SceneObject* Instantiate(const SceneObject& original, Vec2 position, float rotation) {
  // A 2D position keeps the original's depth: (1, 2) with an original z of 5 gives (1, 2, 5).
  return PlaceCopy(original, Vec3{position, original.transform().localPosition().z}, rotation, true);
}
SceneObject* Instantiate(const SceneObject& original) {
  // The copy becomes a root, so the original's world pose serves as its local pose, even if the
  // original has a parent.
  return PlaceCopy(original, original.transform().position(), original.transform().rotation(), true);
}
SceneObject* Instantiate(const SceneObject& original, Transform& parent) {
  // Throws before anything is cloned; otherwise the parent could gain a child that is never
  // activated.
  Rt();
  auto copy = CloneTree(original);
  copy->name = original.name + "(Clone)";
  SceneObject* raw = parent.object().AddChild(std::move(copy));
  Rt().Activate(*raw);
  return raw;
}

void Destroy(SceneObject* object) {
  if (object) Rt().ScheduleDestroy(*object);
}
void Destroy(Component* component) {
  if (component) Rt().ScheduleDestroy(*component);
}
// Rejects an unknown name right at the call with a log line; left to the end of the frame,
// LoadSceneNow would throw instead.
void LoadScene(const std::string& name) {
  Runtime& rt = Rt();
  // Names from data map only to scenes in the build list.
  const SceneSource* src = rt.sceneSource();
  if (!src || std::find(src->buildList().begin(), src->buildList().end(), name) == src->buildList().end()) {
    Log::Error("scene \"" + name + "\" is not in the build list");
    return;
  }
  rt.RequestLoad(name);
}
void LoadScene(int buildIndex) { Rt().RequestLoad(buildIndex); }
const std::string& ActiveSceneName() { return Rt().scene().name(); }
int ActiveSceneIndex() { return Rt().scene().buildIndex(); }

// Returns how many takers InvokeOnObject reports, or 0 after a logged warning. Only
// invalid_argument is turned into a warning; other exceptions from a handler reach the caller.
int Deliver(std::string_view objectName, std::string_view operation, std::string_view argument) {
  SceneObject* target = FindByName(objectName);
  std::string what = "message " + std::string(operation) + "(\"" + std::string(argument) + "\") to \"" +
                     std::string(objectName) + "\"";
  if (!target) {
    Log::Warning(what + ": no such active object");
    return 0;
  }
  try {
    int n = InvokeOnObject(*target, operation, argument);
    if (n == 0) Log::Warning(what + ": no component takes it");
    return n;
  } catch (const std::invalid_argument& e) {
    Log::Warning(what + ": " + e.what());
    return 0;
  }
}

SceneObject* FindByName(std::string_view name) {
  SceneObject* found = nullptr;
  if (Runtime* rt = Runtime::Current())
    rt->scene().Visit(false, [&](SceneObject& o) {
      if (o.name == name) found = &o;
      return found == nullptr;
    });
  return found;
}

// Accepts three forms: "@Door" finds the first object with a component of that registered type,
// "Level/Door" walks a path from a root, and "Door" matches by name. The '@' test comes first, so
// a slash after it is part of the type name.
SceneObject* FindByReference(std::string_view reference) {
  Runtime* rt = Runtime::Current();
  if (!rt || reference.empty()) return nullptr;
  if (reference[0] == '@') {
    const TypeInfo* type = TypeRegistry::Get().Find(reference.substr(1));
    if (!type) return nullptr;
    // The class's index holds its unregistered subclasses too, which this look-up leaves out.
    if (type->indexKey >= 0) {
      for (Component* c : rt->scene().index().Members(type->indexKey))
        if (const TypeInfo* t = c->type(); t && t->IsA(*type)) return &c->object();
      return nullptr;
    }
    SceneObject* found = nullptr;
    rt->scene().Visit(false, [&](SceneObject& o) {
      for (auto& c : o.components())
        if (const TypeInfo* t = c->type(); t && t->IsA(*type)) {
          found = &o;
          break;
        }
      return found == nullptr;
    });
    return found;
  }
  if (reference.find('/') != std::string_view::npos) return rt->scene().FindPath(reference);
  return FindByName(reference);
}

}  // namespace platform

namespace platform {
long long FixedStepCount() {
  Runtime* rt = Runtime::Current();
  return rt ? RuntimeAccess::Steps(*rt) : 0;
}
}  // namespace platform
