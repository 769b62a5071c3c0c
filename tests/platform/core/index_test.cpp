// The type-indexed look-ups (FindFirst, FindAll, "@Type", Get, GetAll) against a plain walk over the
// scene, through every kind of change a scene goes through; and frame dispatch through the index.
#include <functional>
#include <string>
#include <vector>

#include "fixture.h"
#include "platform/core/types.h"

namespace {

using platform::Behaviour;
using platform::Component;
using platform::SceneObject;
using test::CoreTest;
using test::Probe;

/// Not a component: looked up across the component classes that also implement it.
class Marker {
 public:
  virtual ~Marker() = default;
  virtual int mark() const = 0;
};

/// A registered subclass of Probe that also carries the interface.
class Marked : public Probe, public Marker {
 public:
  int mark() const override { return 7; }
};

/// A subclass nobody registered: typed look-ups find it, "@Probe" does not (it has no registered type).
class Stray : public Probe {};

/// A plain component that overrides no per-frame hook.
class Plain : public Component {};

void RegisterIndexTypes() {
  test::RegisterProbe();
  platform::TypeRegistry::Get().Register<Marked, Probe>("Marked");
  platform::TypeRegistry::Get().Register<Plain, Component>("Plain");
}

// What a walk over the active objects finds: objects depth first, components in their order.
template <class T>
std::vector<T*> WalkAll() {
  std::vector<T*> out;
  platform::Runtime::Current()->scene().Visit(false, [&](SceneObject& o) {
    for (auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return true;
  });
  return out;
}

SceneObject* WalkFirstOfType(const std::string& name) {
  const platform::TypeInfo* type = platform::TypeRegistry::Get().Find(name);
  SceneObject* found = nullptr;
  platform::Runtime::Current()->scene().Visit(false, [&](SceneObject& o) {
    for (auto& c : o.components())
      if (const platform::TypeInfo* t = c->type(); t && t->IsA(*type)) found = &o;
    return found == nullptr;
  });
  return found;
}

template <class T>
void ExpectSameAsWalk(const char* what) {
  SCOPED_TRACE(what);
  std::vector<T*> walk = WalkAll<T>();
  EXPECT_EQ(platform::FindAll<T>(), walk);
  EXPECT_EQ(platform::FindFirst<T>(), walk.empty() ? nullptr : walk.front());
  // Every object's own look-ups against casts, inactive ones too.
  platform::Runtime::Current()->scene().Visit(true, [&](SceneObject& o) {
    std::vector<T*> cast;
    for (auto& c : o.components())
      if (auto* t = dynamic_cast<T*>(c.get())) cast.push_back(t);
    EXPECT_EQ(o.GetAll<T>(), cast) << o.Path();
    EXPECT_EQ(o.Get<T>(), cast.empty() ? nullptr : cast.front()) << o.Path();
    return true;
  });
}

void ExpectLookupsAsWalk() {
  ExpectSameAsWalk<Probe>("Probe");
  ExpectSameAsWalk<Marked>("Marked");
  ExpectSameAsWalk<Stray>("Stray");
  ExpectSameAsWalk<Marker>("Marker");
  ExpectSameAsWalk<Plain>("Plain");
  ExpectSameAsWalk<Behaviour>("Behaviour");
  ExpectSameAsWalk<Component>("Component");
  for (const char* type : {"Probe", "Marked", "Plain", "Behaviour"})
    EXPECT_EQ(platform::FindByReference(std::string("@") + type), WalkFirstOfType(type)) << "@" << type;
}

class ComponentIndexTest : public CoreTest {
 protected:
  ComponentIndexTest() { RegisterIndexTypes(); }

  SceneObject* Obj(const std::string& path) {
    SceneObject* o = rt.scene().FindPath(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  // A root "name" with children "name/A" and "name/A/B"; `probeLabel` on each.
  SceneObject* MakeTree(const std::string& name) {
    auto root = std::make_unique<SceneObject>(name);
    root->Add<Probe>()->label = name;
    SceneObject* a = root->CreateChild("A");
    a->Add<Probe>()->label = name + "/A";
    a->CreateChild("B")->Add<Marked>()->label = name + "/A/B";
    return rt.AddToScene(std::move(root));
  }
};

struct Step {
  const char* what;
  std::function<void()> act;
};

TEST_F(ComponentIndexTest, LookupsEqualAWalkThroughEveryKindOfChange) {
  rt.LoadSceneNow("Empty");
  ExpectLookupsAsWalk();  // every key's list exists from here on and is kept up to date
  Probe::quiet = true;

  const std::vector<Step> steps = {
      {"trees added at the top level",
       [this] {
         MakeTree("One");
         MakeTree("Two");
         MakeTree("Three");
       }},
      {"component added to an early object",
       [this] {
         Obj("One/A")->Add<Stray>();
         Obj("One")->Add<Plain>();
       }},
      {"a second component of a type before and after others",
       [this] {
         Obj("Two/A")->Add<Marked>();
         Obj("Two/A")->Add<Probe>();
       }},
      {"child object added in the middle",
       [this] {
         SceneObject* c = Obj("One/A")->CreateChild("C");
         c->Add<Marked>();
         c->Add<Plain>();
       }},
      {"disabled components stay",
       [this] {
         Obj("Two")->Get<Probe>()->SetEnabled(false);
         Obj("One")->Get<Plain>()->SetEnabled(false);
       }},
      {"subtree deactivated", [this] { Obj("One/A")->SetActive(false); }},
      {"component added to an inactive object", [this] { Obj("One/A/B")->Add<Probe>(); }},
      {"child of an inactive parent activated and deactivated",
       [this] {
         Obj("One/A/B")->SetActive(false);
         Obj("One/A/B")->SetActive(true);
       }},
      {"subtree reactivated", [this] { Obj("One/A")->SetActive(true); }},
      {"top-level object deactivated", [this] { Obj("Two")->SetActive(false); }},
      {"re-parented from later to earlier",
       [this] { Obj("Three/A")->transform().SetParent(&Obj("One")->transform()); }},
      {"re-parented to the top level", [this] { Obj("One/A")->transform().SetParent(nullptr); }},
      {"re-parented under an inactive object",
       [this] { Obj("A")->transform().SetParent(&Obj("Two")->transform()); }},
      {"inactive object re-parented under an active one",
       [this] { Obj("Two")->transform().SetParent(&Obj("Three")->transform()); }},
      {"inactive subtree activated where it now stands", [this] { Obj("Three/Two")->SetActive(true); }},
      {"component destroyed",
       [this] {
         platform::Destroy(Obj("One")->Get<Probe>());
         platform::Destroy(Obj("Three/Two/A")->Get<Marked>());
         Frames(1);
       }},
      {"object destroyed",
       [this] {
         platform::Destroy(Obj("Three/Two/A"));
         Frames(1);
       }},
      {"top-level object destroyed",
       [this] {
         platform::Destroy(Obj("One"));
         Frames(1);
       }},
      {"copies at the top level and under a parent",
       [this] {
         // Copying needs registered types: the unregistered subclass goes first.
         rt.scene().Visit(true, [](SceneObject& o) {
           if (Stray* s = o.Get<Stray>()) platform::Destroy(s);
           return true;
         });
         Frames(1);
         SceneObject* three = Obj("Three");
         platform::Instantiate(*three);
         platform::Instantiate(*three, Obj("Three/Two")->transform());
       }},
      {"a copy made inactive, and its copy",
       [this] {
         SceneObject* copy = Obj("Three(Clone)");
         copy->SetActive(false);
         platform::Instantiate(*copy);
       }},
      {"scene loaded", [this] { rt.LoadSceneNow("Lifecycle"); }},
      {"objects added to the loaded scene",
       [this] {
         MakeTree("Late");
         Obj("Parent/Child")->Add<Marked>();
         Obj("Parent/Sleeper")->SetActive(true);
       }},
      {"scene loaded at the end of a frame",
       [this] {
         platform::LoadScene("Copies");
         Frames(1);
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    ExpectLookupsAsWalk();
  }
}

TEST_F(ComponentIndexTest, AKeyFirstAskedForLateIsBuiltFromTheSceneAsItStands) {
  rt.LoadSceneNow("Lifecycle");
  MakeTree("One");
  Obj("Parent")->SetActive(false);
  Obj("One/A")->Add<Stray>();
  // Stray's list does not exist before this call.
  EXPECT_EQ(platform::FindAll<Stray>(), WalkAll<Stray>());
  Obj("Parent")->SetActive(true);
  ExpectLookupsAsWalk();
}

TEST_F(ComponentIndexTest, HookMasksNameTheOverriddenHooks) {
  using platform::detail::HookMaskOf;
  EXPECT_EQ(HookMaskOf<Plain>(), 0u);
  EXPECT_EQ(HookMaskOf<Behaviour>(), 0u);
  EXPECT_EQ(HookMaskOf<Probe>(), platform::detail::kAllHooks);
  EXPECT_EQ(HookMaskOf<Stray>(), platform::detail::kAllHooks);  // inherited overrides count
  class LateOnly : public Component {
   public:
    void OnLateFrame() override {}
  };
  class Hidden : public Component {
    void OnFrame() override {}  // private: out of reach, so counted as overridden
  };
  EXPECT_EQ(HookMaskOf<LateOnly>(), platform::detail::kHookLateFrame);
  EXPECT_EQ(HookMaskOf<Hidden>() & platform::detail::kHookFrame, platform::detail::kHookFrame);
}

TEST_F(ComponentIndexTest, FrameDispatchSeesChangesMadeDuringThePassAsAWalkWould) {
  rt.LoadSceneNow("Empty");
  SceneObject* first = MakeObject("First");
  SceneObject* second = MakeObject("Second");
  SceneObject* third = MakeObject("Third");
  SceneObject* fourth = MakeObject("Fourth");
  first->Add<Plain>();  // overrides no hook: never dispatched, still found
  Probe* a = second->Add<Probe>();
  a->label = "a";
  third->Add<Probe>()->label = "c";
  Frames(1);
  auto withoutSteps = [] {
    std::vector<std::string> out;
    for (auto& e : test::Take())
      if (e.find("OnPhysicsStep") == std::string::npos) out.push_back(e);
    return out;
  };
  withoutSteps();

  // During a's OnFrame: a probe added behind it (on First) waits for the next frame; one added on
  // a's own object and one ahead (on Fourth) run this frame after their OnBegin; Third is switched
  // off and misses the frame.
  bool acted = false;
  a->onFrame = [&](Probe&) {
    if (acted) return;
    acted = true;
    first->Add<Probe>()->label = "behind";
    second->Add<Probe>()->label = "same";
    fourth->Add<Probe>()->label = "ahead";
    third->SetActive(false);
  };
  Frames(1);
  using Events = std::vector<std::string>;
  EXPECT_EQ(withoutSteps(),
            (Events{"a:OnFrame", "probe:OnCreate", "probe:OnEnable", "probe:OnCreate", "probe:OnEnable",
                    "probe:OnCreate", "probe:OnEnable", "c:OnDisable", "same:OnBegin(value=0)",
                    "same:OnFrame", "ahead:OnBegin(value=0)", "ahead:OnFrame", "behind:OnBegin(value=0)",
                    "behind:OnLateFrame", "a:OnLateFrame", "same:OnLateFrame", "ahead:OnLateFrame"}));
  Frames(1);
  EXPECT_EQ(withoutSteps(),
            (Events{"behind:OnFrame", "a:OnFrame", "same:OnFrame", "ahead:OnFrame", "behind:OnLateFrame",
                    "a:OnLateFrame", "same:OnLateFrame", "ahead:OnLateFrame"}));
  EXPECT_EQ(platform::FindAll<Component>().size(), 5u);
}

}  // namespace
